#include "cli/check_report.h"

#include <filesystem>

#include "lsp/workspace_files.h"
#include "support/native_path.h"

namespace orvo {

namespace {

namespace fs = std::filesystem;

// The workspace of a checked file: the given folder, else the current folder when the file
// lies inside it, else the file's own folder.
std::string workspaceFor(const std::string& path, const CheckSettings& settings) {
  if (!settings.workspace.empty()) return settings.workspace;
  const WorkspaceFiles current(".");
  if (current.relativePath(path)) return current.root();
  const std::string folder = generic_utf8_path(native_path(path).parent_path());
  return folder.empty() ? "." : folder;
}

}  // namespace

CheckedFile checkSource(const std::string& path, const std::string& source,
                        const CheckSettings& settings) {
  const DocumentAnalysis doc(source);
  if (path == "-") return {"<stdin>", doc.diagnostics({}, settings.options)};
  const WorkspaceFiles files(workspaceFor(path, settings));
  DocumentContext context;
  // A file outside the given workspace has no place in it: its targets cannot be judged.
  context.path = files.relativePath(path);
  context.files = &files;
  return {path, doc.diagnostics(context, settings.options)};
}

}  // namespace orvo
