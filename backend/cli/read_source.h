// The input of the command-line tools: a file, or standard input for "-".
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "orvo/model.h"

namespace orvo {

// Reads the whole file as bytes and checks that it is UTF-8; on failure prints why to
// stderr, prefixed with the tool name ("orvo render: cannot read …").
std::optional<std::string> readSource(const char* tool, const std::string& path);

// Writes one diagnostic of the input `path` as "FILE:LINE:COLUMN: SEVERITY: MESSAGE\n"
// ("<stdin>" for "-").
void printDiagnostic(std::ostream& out, const std::string& path, const Diagnostic& d);

}  // namespace orvo
