// The diagram files of a workspace folder on disk, as the language analysis asks for them
// (`orvo check` and `orvo lsp`).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/analysis.h"

namespace orvo {

class WorkspaceFiles final : public FileLookup {
 public:
  // `root`: the workspace folder, absolute or relative to the current folder.
  explicit WorkspaceFiles(std::string root);

  const std::string& root() const { return root_; }

  // A diagram the editor holds open, or a regular .c4 file at the path (links followed),
  // asked of the disk each time.
  bool hasDiagram(std::string_view path) const override;
  // The .c4 files of the folder scan (hidden entries and links left out), read once until
  // `forget` is called (an unreadable tree lists nothing), and the open diagrams not on disk.
  std::vector<std::string> diagrams() const override;
  void forget() { listed_ = false; }

  // The workspace-relative paths of the diagrams open in the editor: they count whether they
  // were saved or not.
  void setOpen(std::vector<std::string> paths);

  // The workspace-relative path of `path` ("/"-separated, lexically folded), or nullopt when
  // it lies outside the root.
  std::optional<std::string> relativePath(const std::string& path) const;

 private:
  void listDisk() const;

  std::string root_;
  mutable bool listed_ = false;
  mutable std::vector<std::string> diagrams_;
  std::vector<std::string> open_;  // sorted
};

}  // namespace orvo
