#include "cli/check_report.h"

#include <filesystem>
#include <ostream>

#include "lsp/workspace_files.h"

namespace orvo {

namespace {

namespace fs = std::filesystem;

// The workspace of a checked file: the given folder, else the current folder when the file
// lies inside it, else the file's own folder.
std::string workspaceFor(const std::string& path, const CheckSettings& settings) {
  if (!settings.workspace.empty()) return settings.workspace;
  const WorkspaceFiles current(".");
  if (current.relativePath(path)) return current.root();
  const std::string folder = fs::path(path).parent_path().generic_string();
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

void printCheckText(std::ostream& out, const std::vector<CheckedFile>& files) {
  for (const CheckedFile& file : files)
    for (const LanguageDiagnostic& d : file.diagnostics)
      out << file.shown << ":" << d.range.start.line << ":" << d.range.start.column << ": "
          << toString(d.severity) << ": " << d.message << "\n";
}

bool checkFails(const std::vector<CheckedFile>& files, bool strict) {
  for (const CheckedFile& file : files)
    for (const LanguageDiagnostic& d : file.diagnostics)
      if (d.severity == Severity::Error || (strict && d.severity == Severity::Warning)) return true;
  return false;
}

}  // namespace orvo
