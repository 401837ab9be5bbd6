// What `orvo check` finds in one file: the parser's diagnostics and the language checks'.
// cli/diagnostic_format prints them.
#pragma once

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

}  // namespace orvo
