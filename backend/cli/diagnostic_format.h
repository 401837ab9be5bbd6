// How `orvo check` reports what it found: plain compiler-style lines, JSON lines, GitHub
// workflow annotations or a SARIF 2.1.0 log. The checks fill a CheckReport; the formats only
// print it, so a new kind of finding needs no change here.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/model.h"

namespace orvo {

enum class DiagnosticFormat : unsigned char { Text, Json, Github, Sarif };
inline constexpr std::string_view kDiagnosticFormatWords[] = {"text", "json", "github", "sarif"};

std::optional<DiagnosticFormat> diagnosticFormatFromWord(std::string_view word);

// One finding in one file. Lines and columns are 1-based, columns in UTF-16 code units (the
// unit of editors, SARIF and the language server); the range ends before endLine:endColumn.
struct FileDiagnostic {
  std::string file;  // as the user named it, or the folder given joined with the path below it
  int line = 1;
  int column = 1;
  int endLine = 1;
  int endColumn = 1;
  Severity severity = Severity::Warning;
  std::string code;  // a stable word such as "unrecognized-line"
  std::string message;
};

// A file that could not be checked at all.
struct UncheckedFile {
  std::string file;
  std::string reason;  // "No such file or directory", "not valid UTF-8 text (...)"
};

struct CheckReport {
  std::vector<FileDiagnostic> diagnostics;  // in file order, then source order
  std::vector<UncheckedFile> unchecked;
};

// Writes the report to `out` in `format`. Unchecked files are part of the GitHub and SARIF
// output (an annotation, a tool notification); the text and JSON forms leave them to the
// caller's error stream.
void writeCheckReport(std::ostream& out, DiagnosticFormat format, const CheckReport& report);

// Where a SARIF log places a file. Below `base` (an absolute folder, "/"-separated; a
// relative `file` is taken relative to it) it is a relative URI reference under the base id
// kSarifSourceRoot, which the log's originalUriBaseIds resolves; elsewhere a file: URI of
// its own. Everything outside RFC 3986's unreserved set and "/" is escaped. Without a base,
// a relative path stays a relative reference.
inline constexpr std::string_view kSarifSourceRoot = "%SRCROOT%";
struct SarifArtifact {
  std::string uri;
  bool underBase = false;
};
SarifArtifact sarifArtifact(std::string_view file, std::string_view base);

}  // namespace orvo
