// Drilldown targets and the workspace: resolving a target as the window opens it, the target
// that leads back to a path, and keeping targets right when files move.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/analysis.h"

namespace orvo {

namespace {

// The "/"-separated segments of a path ("\" counts as "/"), without empty ones.
std::vector<std::string_view> segments(std::string_view path, std::string& storage) {
  // The returned views point into `storage`, so the caller must keep it alive and unchanged while
  // using them.
  storage.assign(path);
  std::replace(storage.begin(), storage.end(), '\\', '/');
  std::vector<std::string_view> out;
  std::string_view rest = storage;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // Drops the empty parts that leading, doubled or trailing slashes leave: "/a//b/" gives a and
    // b.
    if (!part.empty()) out.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return out;
}

// Starting at or beyond the last part's end gives an empty string.
std::string join(const std::vector<std::string_view>& parts, std::size_t from = 0) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return out;
}

// The folder segments of a document's path.
std::vector<std::string_view> folderOf(std::string_view documentPath, std::string& storage) {
  std::vector<std::string_view> parts = segments(documentPath, storage);
  // The last segment is the file name: "shop/main.c4" leaves "shop", "main.c4" leaves nothing.
  // pop_back on an empty vector would be undefined.
  if (!parts.empty()) parts.pop_back();
  return parts;
}

// `path` after the moves: a moved file, or a file inside a moved folder.
std::string moved(const std::string& path, const std::vector<PathMove>& moves) {
  // The first move that fits decides; its result is not run through the later moves.
  for (const auto& move : moves) {
    if (path == move.from) return move.to;
    // The slash check keeps a move of "ops" from touching "ops2/a.c4", while "ops/a.c4" moved to
    // "infra" becomes "infra/a.c4".
    if (path.size() > move.from.size() && path.starts_with(move.from) &&
        path[move.from.size()] == '/')
      return move.to + path.substr(move.from.size());
  }
  return path;
}

}  // namespace

std::optional<std::string> resolveDrilldown(std::string_view documentPath,
                                            std::string_view target) {
  // Two buffers, because `parts` ends up holding views into both until the join.
  std::string folderStorage, targetStorage;
  std::vector<std::string_view> parts = folderOf(documentPath, folderStorage);
  for (const std::string_view part : segments(target, targetStorage)) {
    if (part == ".") continue;
    if (part == "..") {
      // Climbing above the root fails at once, even if later segments would lead down again. From
      // "shop/main.c4", "../ops/a.c4" drops "shop" and gives "ops/a.c4".
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  return join(parts);
}

std::string relativeTarget(std::string_view documentPath, std::string_view path) {
  std::string folderStorage, pathStorage;
  const std::vector<std::string_view> folder = folderOf(documentPath, folderStorage);
  const std::vector<std::string_view> parts = segments(path, pathStorage);
  std::size_t common = 0;
  // The bound `common + 1` keeps the file name out of the shared part. From "a/b/doc.c4" to
  // "a/c/x.c4" one folder is shared, giving "../c/x.c4".
  while (common < folder.size() && common + 1 < parts.size() && folder[common] == parts[common])
    ++common;
  std::string out;
  for (std::size_t i = common; i < folder.size(); ++i) out += "../";
  return out + join(parts, common);
}

ListedFiles::ListedFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {
  // hasDiagram searches by halves and depends on this order.
  std::sort(paths_.begin(), paths_.end());
}

bool ListedFiles::hasDiagram(std::string_view path) const {
  return std::binary_search(paths_.begin(), paths_.end(), path, std::less<>());
}

std::vector<TextEdit> DocumentAnalysis::relinkDrilldowns(std::string_view oldPath,
                                                         std::string_view newPath,
                                                         const std::vector<PathMove>& moves) const {
  std::vector<TextEdit> edits;
  for (const auto& st : outline_.statements) {
    if (st.kind != StatementKind::Drilldown) continue;
    const std::string_view written(text_.data() + st.target.begin, st.target.end - st.target.begin);
    const std::optional<std::string> before = resolveDrilldown(oldPath, written);
    if (!before) continue;  // outside the workspace: nothing to follow
    const std::string after = moved(*before, moves);
    // A target that still reaches its file keeps its written form. One that now leaves the
    // workspace compares unequal and is rewritten: moving "shop/main.c4" to "main.c4" turns
    // "../ops/a.c4" into "ops/a.c4".
    if (resolveDrilldown(newPath, written) == after) continue;
    edits.push_back(TextEdit{rangeOf(st.target), relativeTarget(newPath, after)});
  }
  return edits;
}

}  // namespace orvo
