#include "site/site_builder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "fs/folder_scan.h"
#include "fs/fs_error.h"
#include "orvo/analysis.h"
#include "orvo/layout.h"
#include "orvo/render.h"
#include "site/site_html.h"
#include "support/files.h"
#include "support/native_path.h"
#include "support/utf8.h"

namespace orvo {

namespace {

namespace fs = std::filesystem;
using site::DiagramPage;
using site::Problem;

// The list of the files a build wrote, kept in the site: the next build removes those it no
// longer writes, and a folder without it is never written into unless it is empty.
constexpr const char* kManifest = ".orvo-site";

// Leaves out folders that hold no diagram at any depth (the site's own folder among them).
bool pruneEmpty(TreeEntry& folder) {
  auto& c = folder.children;
  c.erase(std::remove_if(
              c.begin(), c.end(),
              [](TreeEntry& e) { return e.kind == TreeEntry::Kind::Directory && !pruneEmpty(e); }),
          c.end());
  return !c.empty();
}

void collect(const TreeEntry& folder, std::vector<const TreeEntry*>& files,
             std::vector<const TreeEntry*>& folders) {
  folders.push_back(&folder);
  for (const auto& child : folder.children) {
    if (child.kind == TreeEntry::Kind::Directory)
      collect(child, files, folders);
    else
      files.push_back(&child);
  }
}

DiagramPage buildPage(const TreeEntry& file, const ListedFiles& diagrams) {
  DiagramPage page;
  page.path = file.relative_path;
  std::string source;
  try {
    source = read_file(file.absolute_path);
  } catch (const FileError& e) {
    page.problems.push_back(Problem{0, Severity::Error, "cannot read the file: " + e.cause});
    return page;
  }
  if (const std::size_t bad = first_invalid_utf8(source); bad != kAllValidUtf8) {
    page.problems.push_back(
        Problem{0, Severity::Error,
                "not valid UTF-8 text (bad byte at offset " + std::to_string(bad) + ")"});
    return page;
  }
  // The parser's diagnostics and the language checks', drilldown targets among them.
  const DocumentAnalysis doc(std::move(source));
  DocumentContext context;
  context.path = page.path;
  context.files = &diagrams;
  for (const auto& d : doc.diagnostics(context))
    page.problems.push_back(Problem{d.range.start.line, d.severity, d.message});
  const DiagramModel& model = doc.model();
  page.title = model.title;
  for (const auto& e : model.elements) page.elementNames.push_back(e.name);
  try {
    const DiagramLayout layout = layoutDiagram(model);
    // What the drawing leaves out (a relationship it cannot draw) is said with its line.
    for (const auto& d : layout.problems)
      page.problems.push_back(Problem{d.line, d.severity, d.message});
    page.svg = site::linkDrilldowns(renderDiagramSvg(model, layout), page.path, diagrams);
  } catch (const std::exception& e) {
    page.problems.push_back(
        Problem{0, Severity::Error, std::string("cannot be drawn: ") + e.what()});
  }
  return page;
}

std::string siteName(const std::string& folder) {
  fs::path p = fs::absolute(native_path(folder)).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  const std::string name = utf8_path(p.filename());
  return name.empty() ? "workspace" : name;
}

void writeOut(const fs::path& output, const std::string& rel, const std::string& bytes) {
  const fs::path target = output / native_path(rel);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  try {
    write_file(utf8_path(target), bytes);
  } catch (const FileError& e) {
    throw SiteError("cannot write " + e.path + ": " + e.cause);
  }
}

// The files of the build before, or nothing for a new or empty folder; refuses a folder that
// holds anything else.
std::set<std::string> previousFiles(const fs::path& output) {
  std::error_code ec;
  if (!fs::exists(output, ec)) return {};
  if (!fs::is_directory(output, ec)) throw SiteError(utf8_path(output) + " is not a folder");
  if (fs::is_empty(output, ec)) return {};
  std::string manifest;
  try {
    manifest = read_file(utf8_path(output / kManifest));
  } catch (const FileError&) {
    throw SiteError(utf8_path(output) +
                    " holds files of its own and no site built by orvo; choose an empty or new "
                    "folder");
  }
  std::set<std::string> files;
  std::size_t start = 0;
  for (std::size_t nl = manifest.find('\n'); nl != std::string::npos;
       start = nl + 1, nl = manifest.find('\n', start)) {
    std::string line = manifest.substr(start, nl - start);
    // Only paths inside the site are ever removed.
    if (!line.empty() && line[0] != '/' && line.find("..") == std::string::npos)
      files.insert(std::move(line));
  }
  return files;
}

}  // namespace

SiteSummary buildSite(const std::string& folder, const std::string& output) {
  FolderScanResult scan;
  try {
    scan = folder_scan(folder);
  } catch (const FsError& e) {
    throw SiteError(e.what());
  }
  pruneEmpty(scan.tree);
  std::vector<const TreeEntry*> files, folders;
  collect(scan.tree, files, folders);
  std::vector<std::string> paths;
  for (const auto* f : files) paths.push_back(f->relative_path);
  const ListedFiles diagrams(std::move(paths));

  const fs::path out = native_path(output);
  const std::set<std::string> before = previousFiles(out);

  // Diagrams are read and drawn on a few threads; each page lands in its own slot, so the
  // result does not depend on which thread drew what.
  std::vector<DiagramPage> pages(files.size());
  std::atomic<std::size_t> next{0};
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, files.size()); ++t)
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
          pages[i] = buildPage(*files[i], diagrams);
      });
  }

  site::SiteContext context;
  context.name = siteName(folder);
  SiteSummary summary;
  summary.diagrams = static_cast<int>(pages.size());
  for (const auto& p : pages) {
    context.diagrams[p.path] = {p.title, !p.problems.empty()};
    if (!p.problems.empty()) ++summary.pagesWithProblems;
    for (const auto& problem : p.problems)
      summary.problems.push_back(p.path + ":" + std::to_string(problem.line) + ": " +
                                 std::string(toString(problem.severity)) + ": " + problem.message);
  }

  std::vector<std::string> written;
  const auto emit = [&](const std::string& rel, const std::string& bytes) {
    writeOut(out, rel, bytes);
    written.push_back(rel);
  };
  for (const auto& [rel, bytes] : site::siteAssets()) emit(rel, bytes);
  for (const auto& p : pages) emit(site::pageOf(p.path), site::diagramPageHtml(p, context));
  for (const auto* f : folders)
    emit(f->relative_path.empty() ? "index.html" : f->relative_path + "/index.html",
         site::folderPageHtml(*f, context));
  const std::string index = site::searchIndexJson(pages);
  emit("search-index.json", index + "\n");
  emit("search-index.js", "window.orvoSearchIndex = " + index + ";\n");

  std::sort(written.begin(), written.end());
  for (const auto& old : before) {
    if (std::binary_search(written.begin(), written.end(), old)) continue;
    std::error_code ec;
    fs::remove(out / native_path(old), ec);
  }
  std::string manifest;
  for (const auto& rel : written) manifest += rel + "\n";
  writeOut(out, kManifest, manifest);
  return summary;
}

}  // namespace orvo
