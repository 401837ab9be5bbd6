/*
 * Expands command-line paths into a flat list of inputs, keeping the order in which they were
 * named. Folders are scanned and flattened depth first, and notices about them go to standard
 * error. A folder that cannot be scanned becomes an entry with its error, so the caller can report
 * it and go on with the rest.
 */
#include "cli/diagram_inputs.h"

#include <iostream>

#include "fs/folder_scan.h"
#include "fs/fs_error.h"

namespace orvo {

namespace {

// The recursion passes the folder on unchanged, because relative_path is joined to the folder as
// the user gave it, at any depth.
void addFiles(const TreeEntry& entry, const std::string& folder, std::vector<DiagramInput>& out) {
  for (const auto& child : entry.children) {
    if (child.kind == TreeEntry::Kind::Directory)
      addFiles(child, folder, out);
    else
      out.push_back(DiagramInput{child.absolute_path, join_path(folder, child.relative_path), ""});
  }
}

}  // namespace

std::vector<DiagramInput> expandDiagramInputs(const std::vector<std::string>& paths,
                                              const char* tool) {
  std::vector<DiagramInput> out;
  for (const auto& path : paths) {
    if (path == "-") {
      out.push_back(DiagramInput{path, "<stdin>", ""});
      continue;
    }
    if (!is_directory(path)) {
      // A path that does not exist also comes through here unexamined; reading it later is what
      // fails.
      out.push_back(DiagramInput{path, path, ""});
      continue;
    }
    try {
      const FolderScanResult scan = folder_scan(path);
      const std::size_t before = out.size();
      addFiles(scan.tree, path, out);
      if (scan.truncated)
        std::cerr << "orvo " << tool << ": " << path << ": folders deeper than " << MAX_SCAN_DEPTH
                  << " levels left out\n";
      // Compares with the count before this folder, as out may already hold inputs from earlier
      // paths.
      if (out.size() == before)
        std::cerr << "orvo " << tool << ": no .c4 file under " << path << "\n";
    } catch (const FsError& e) {
      out.push_back(DiagramInput{path, path, e.what()});
    }
  }
  return out;
}

}  // namespace orvo
