// What `orvo check` finds in its files and how it prints it: every format writes from the same
// list of checked files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "orvo/analysis.h"

namespace orvo {

struct CheckedFile {
  std::string shown;  // the path as given, "<stdin>" for standard input
  std::vector<LanguageDiagnostic> diagnostics;
};

struct CheckSettings {
  // The folder drilldown targets must stay inside; empty: the current folder when the file
  // lies inside it, else the file's own folder.
  std::string workspace;
  CheckOptions options;
};

// The parser's and the checks' diagnostics of one file's text; `path` is "-" for standard
// input, whose drilldown targets are not checked.
CheckedFile checkSource(const std::string& path, const std::string& source,
                        const CheckSettings& settings);

// FILE:LINE:COLUMN: SEVERITY: MESSAGE, one line per diagnostic, files in the given order.
void printCheckText(std::ostream& out, const std::vector<CheckedFile>& files);

// Whether the findings fail the check: an error, or with `strict` also a warning.
bool checkFails(const std::vector<CheckedFile>& files, bool strict);

}  // namespace orvo
