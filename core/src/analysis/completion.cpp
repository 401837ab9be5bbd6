// Completion: what may stand at a position, read from the line up to it. The line is being
// typed, so it is read by its words rather than through the parser's statements.
#include <algorithm>
#include <string>
#include <string_view>

#include "orvo/analysis.h"

namespace orvo {

namespace {

// Offers what may be typed at a cursor by reading the line's text up to it. complete() turns the
// position into a byte offset, hands that part of the line to slotOf, and gets back a slot and the
// column where the unfinished word starts. The slot then picks the source of the items: the fixed
// word tables, the parsed model's elements or the workspace's diagram files. Files alone are
// matched against what was typed, sorted and cut at this limit; the other lists go out whole, with
// the range to replace.
constexpr std::size_t kMaxFileItems = 200;

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns `i` unchanged when no word byte stands there, which is how slotOf recognises an absent
// id.
std::size_t skipWord(std::string_view s, std::size_t i) {
  while (i < s.size() && isWordByte(s[i])) ++i;
  return i;
}
std::size_t skipBlank(std::string_view s, std::size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

struct KeywordInfo {
  std::string_view word;
  std::string_view detail;
};
constexpr KeywordInfo kKeywords[] = {
    {"title", "diagram title"},
    {"direction", "layout direction"},
    {"scale", "initial zoom"},
    {"drilldown", "link an element to another diagram"},
};
constexpr KeywordInfo kDirections[] = {
    {"LR", "left to right"},
    {"TB", "top to bottom"},
    {"RL", "right to left"},
    {"BT", "bottom to top"},
};

// Whether every character of `typed` appears in `candidate` in order, ignoring ASCII case.
bool fuzzyMatch(std::string_view typed, std::string_view candidate) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  // Taking the earliest match for each typed character is enough for a subsequence test: "ops"
  // matches "../shop/s.c4" by its o, p and the later s. Empty input matches every candidate.
  std::size_t j = 0;
  for (const char c : candidate)
    if (j < typed.size() && lower(c) == lower(typed[j])) ++j;
  return j == typed.size();
}

// What the line up to the cursor asks for.
enum class Slot { None, LineStart, Element, Direction, File, Style };

struct Context {
  Slot slot = Slot::None;
  std::size_t wordStart = 0;  // where the text being completed starts, in the line
};

// The order of the tests matters: a first word still being typed is settled before it is compared
// with any keyword, and element lines are turned away before the rest is read as a relationship.
Context slotOf(std::string_view line) {
  // Inside a quoted field or a comment nothing completes.
  bool inQuotes = false;
  // Counted in the same pass as the quote state; a style word is offered only once at least one
  // field has been closed.
  int closedFields = 0;
  for (const char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      if (!inQuotes) ++closedFields;
    } else if (c == '#' && !inQuotes) {
      return {};
    }
  }
  if (inQuotes) return {};
  const std::size_t start = skipBlank(line, 0);
  const std::size_t firstEnd = skipWord(line, start);
  // Also true for an empty or blank line, where the word is empty and starts at the cursor.
  if (firstEnd == line.size()) return {Slot::LineStart, start};
  const std::string_view first = line.substr(start, firstEnd - start);
  const std::size_t afterFirst = skipBlank(line, firstEnd);
  // A keyword counts only with a blank after it; `direction->x` falls through to the relationship
  // test.
  const bool spaced = afterFirst > firstEnd;

  if (first == "direction" && spaced && skipWord(line, afterFirst) == line.size())
    return {Slot::Direction, afterFirst};
  if (first == "drilldown" && spaced) {
    const std::size_t idEnd = skipWord(line, afterFirst);
    if (idEnd == line.size()) return {Slot::Element, afterFirst};
    // Something other than an id follows the keyword, as in `drilldown ->`, so there is nothing to
    // complete.
    if (idEnd == afterFirst) return {};
    const std::size_t arrow = skipBlank(line, idEnd);
    if (line.substr(arrow, 2) != "->") return {};
    const std::size_t path = skipBlank(line, arrow + 2);
    // For `drilldown shop -> ../a` the path starts at 18 and runs to the cursor; a blank after its
    // first character ends completion.
    if (std::any_of(line.begin() + static_cast<long>(path), line.end(), isBlank)) return {};
    return {Slot::File, path};
  }
  if (elementTypeFromWord(first) || line.substr(afterFirst, 2) != "->") return {};
  // A relationship: the target id, then its quoted fields and style words.
  const std::size_t toStart = skipBlank(line, afterFirst + 2);
  const std::size_t toEnd = skipWord(line, toStart);
  // Holds as well right after the arrow, when no target has been typed yet.
  if (toEnd == line.size()) return {Slot::Element, toStart};
  // Walks back to the start of the last word. In `a -> b "uses" as` it stops at 14, after one
  // closed field and a blank, so a style word fits; directly after the closing quote it would not.
  std::size_t wordStart = line.size();
  while (wordStart > toEnd && isWordByte(line[wordStart - 1])) --wordStart;
  if (closedFields > 0 && wordStart > toEnd && isBlank(line[wordStart - 1]))
    return {Slot::Style, wordStart};
  return {};
}

}  // namespace

Completion DocumentAnalysis::complete(TextPosition at, const DocumentContext& context) const {
  Completion out;
  const std::uint32_t offset = offsetOf(at);
  // Taken from the offset, not from `at`, because offsetOf pulls a column beyond the line back to
  // its end.
  const TextPosition cursor = positionOf(offset);
  const std::uint32_t lineStart = outline_.lineStarts[static_cast<std::size_t>(cursor.line) - 1];
  const std::string_view line = std::string_view(text_).substr(lineStart, offset - lineStart);
  const Context found = slotOf(line);
  out.range = {positionOf(lineStart + static_cast<std::uint32_t>(found.wordStart)), cursor};
  // An empty slot has wordStart 0, which would make the range span the whole line up to the
  // cursor.
  if (found.slot == Slot::None) out.range.start = cursor;
  const auto add = [&](std::string_view label, CompletionKind kind, std::string_view detail) {
    out.items.push_back(
        CompletionItem{std::string(label), kind, std::string(detail), std::nullopt});
  };
  const auto addElements = [&] {
    for (const auto& e : model_.elements)
      out.items.push_back(CompletionItem{e.id, CompletionKind::Element, e.name, e.type});
  };

  switch (found.slot) {
    case Slot::None:
      break;
    case Slot::LineStart:
      for (const auto& k : kKeywords) add(k.word, CompletionKind::Keyword, k.detail);
      for (const std::string_view type : kElementTypeWords)
        add(type, CompletionKind::ElementType, "element type");
      // A line can also begin with an element id, as the source of a relationship.
      addElements();
      break;
    case Slot::Element:
      addElements();
      break;
    case Slot::Direction:
      for (const auto& d : kDirections) add(d.word, CompletionKind::Direction, d.detail);
      break;
    case Slot::Style:
      add("async", CompletionKind::Style, "dashed arrow");
      break;
    case Slot::File: {
      // Targets are written relative to this document, so both its path and the file list are
      // needed.
      if (!context.path || !context.files) break;
      const std::string_view typed = line.substr(found.wordStart);
      std::vector<std::pair<std::string, std::string>> files;  // target, workspace path
      for (std::string& path : context.files->diagrams()) {
        if (path == *context.path) continue;
        std::string target = relativeTarget(*context.path, path);
        if (fuzzyMatch(typed, target)) files.emplace_back(std::move(target), std::move(path));
      }
      // Nearest folders first: fewer steps up, then fewer folders down, then by name.
      const auto rank = [](const std::string& target) {
        // "../../ops/a.c4" ranks as {2, 3} and "ops/a.c4" as {0, 1}, the second first. Every match
        // proves three more characters, so the compared position never passes the end of the
        // string, where compare would throw.
        std::size_t up = 0;
        while (target.compare(up * 3, 3, "../") == 0) ++up;
        return std::pair{up, std::count(target.begin(), target.end(), '/')};
      };
      std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
        const auto ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : a.first < b.first;
      });
      // Set before the cut, and cut after the sort, so the nearest files are the ones kept.
      out.incomplete = files.size() > kMaxFileItems;
      if (out.incomplete) files.resize(kMaxFileItems);
      for (auto& [target, path] : files) add(target, CompletionKind::File, path);
      break;
    }
  }
  return out;
}

}  // namespace orvo
