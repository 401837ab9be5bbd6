/*
 * Prints a finished CheckReport in one of four forms, chosen by writeCheckReport. Text, JSON lines
 * and GitHub annotations are streamed finding by finding, while SARIF is built as one JSON tree
 * and dumped at the end, since its rule list and invocation status depend on the whole report.
 * File names pass through unchanged except in SARIF, where sarifArtifact turns them into URIs, and
 * in the GitHub form, which escapes them. The writers keep no state between calls; the SARIF form
 * alone reads the current folder.
 */
#include "cli/diagnostic_format.h"

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "lsp/file_uri.h"
#include "support/json.h"
#include "support/native_path.h"
#include "support/path_text.h"

namespace orvo {

namespace {

// SARIF's levels; GitHub's annotation commands ("notice" for what is neither).
std::string_view sarifLevel(Severity s) {
  if (s == Severity::Error) return "error";
  if (s == Severity::Warning) return "warning";
  return "note";
}
std::string_view githubCommand(Severity s) {
  if (s == Severity::Error) return "error";
  if (s == Severity::Warning) return "warning";
  return "notice";
}

void writeText(std::ostream& out, const CheckReport& report) {
  for (const auto& d : report.diagnostics)
    out << d.file << ":" << d.line << ":" << d.column << ": " << toString(d.severity) << ": "
        << d.message << "\n";
}

// The object is put together by hand, so the keys keep a fixed order; strings go through
// append_json_string, which adds the quoting. One buffer is cleared and reused for all findings.
void writeJsonLines(std::ostream& out, const CheckReport& report) {
  std::string line;
  for (const auto& d : report.diagnostics) {
    line.clear();
    line += "{\"file\":";
    append_json_string(line, d.file);
    line += ",\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
            ",\"endLine\":" + std::to_string(d.endLine) +
            ",\"endColumn\":" + std::to_string(d.endColumn) + ",\"severity\":";
    append_json_string(line, toString(d.severity));
    line += ",\"code\":";
    append_json_string(line, d.code);
    line += ",\"message\":";
    append_json_string(line, d.message);
    line += "}\n";
    out << line;
  }
}

// Workflow commands: the message escapes %, CR and LF; property values also : and ,.
std::string githubEscape(std::string_view text, bool property) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Each input character is looked at once, so the "%" of an inserted escape is not escaped
    // again. "50%, a:b" becomes "50%25%2C a%3Ab" as a property value and "50%25, a:b" as a
    // message.
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void writeGithub(std::ostream& out, const CheckReport& report) {
  for (const auto& d : report.diagnostics) {
    out << "::" << githubCommand(d.severity) << " file=" << githubEscape(d.file, true)
        << ",line=" << d.line << ",col=" << d.column << ",endLine=" << d.endLine
        << ",endColumn=" << d.endColumn;
    // A finding without a code gets no title property, rather than a title that ends after "orvo
    // ".
    if (!d.code.empty()) out << ",title=" << githubEscape("orvo " + d.code, true);
    out << "::" << githubEscape(d.message, false) << "\n";
  }
  // Unread files have no position, so their annotations carry the file name but no line or column.
  for (const auto& u : report.unchecked)
    out << "::error file=" << githubEscape(u.file, true)
        << ",title=orvo::" << githubEscape("cannot read " + u.file + ": " + u.reason, false)
        << "\n";
}

// The current folder, absolute and "/"-separated, or "" when it cannot be read.
std::string currentFolder() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string() : generic_utf8_path(cwd);
}

// uriBaseId is written only for a relative URI below the base; a full file: URI must stand without
// it.
Json artifactLocation(std::string_view file, std::string_view base) {
  const SarifArtifact artifact = sarifArtifact(file, base);
  Json location{{"uri", artifact.uri}};
  if (artifact.underBase) location["uriBaseId"] = kSarifSourceRoot;
  return location;
}

void writeSarif(std::ostream& out, const CheckReport& report) {
  // Files below the current folder are named relative to it (a CI job's checkout), so code
  // scanning maps them to the repository; the folder itself is the base id's absolute URI.
  const std::string base = currentFolder();
  // One rule per code that occurs, in the order of the codes' words, so the log is the same
  // for the same findings.
  std::map<std::string, int> ruleIndex;
  // Filled with placeholders first and numbered in a second pass, because the map's sorted order
  // is known only once all codes are in. Findings with codes "b", "a", "b" give "a" index 0 and
  // "b" index 1.
  for (const auto& d : report.diagnostics)
    if (!d.code.empty()) ruleIndex.emplace(d.code, 0);
  Json rules = Json::array();
  for (auto& [code, index] : ruleIndex) {
    // Taken before the push, so the number is the position the rule is about to get; ruleIndex in
    // a result must point at that entry of rules.
    index = static_cast<int>(rules.size());
    rules.push_back(Json{{"id", code}});
  }

  Json results = Json::array();
  for (const auto& d : report.diagnostics) {
    Json result;
    if (!d.code.empty()) {
      result["ruleId"] = d.code;
      result["ruleIndex"] = ruleIndex.at(d.code);
    }
    result["level"] = sarifLevel(d.severity);
    result["message"] = Json{{"text", d.message}};
    // Json::array is spelled out because a plain braced list may be read as an object when its
    // elements look like key and value pairs.
    result["locations"] = Json::array(
        {Json{{"physicalLocation", Json{{"artifactLocation", artifactLocation(d.file, base)},
                                        {"region", Json{{"startLine", d.line},
                                                        {"startColumn", d.column},
                                                        {"endLine", d.endLine},
                                                        {"endColumn", d.endColumn}}}}}}});
    results.push_back(std::move(result));
  }

  // An unread file marks the run as unsuccessful and is listed as a tool notification, not as a
  // result, since it is no finding about the file's content.
  Json invocation{{"executionSuccessful", report.unchecked.empty()}};
  if (!report.unchecked.empty()) {
    Json notes = Json::array();
    for (const auto& u : report.unchecked)
      notes.push_back(Json{
          {"level", "error"},
          {"message", Json{{"text", "cannot read " + u.file + ": " + u.reason}}},
          {"locations",
           Json::array({Json{{"physicalLocation",
                              Json{{"artifactLocation", artifactLocation(u.file, base)}}}}})}});
    invocation["toolExecutionNotifications"] = std::move(notes);
  }

  Json baseIds = Json::object();
  // Without a current folder there is nothing to resolve against; sarifArtifact then never reports
  // underBase, so no location refers to the missing id.
  if (!base.empty()) {
    std::string uri = uriFromPath(base);
    if (!uri.ends_with('/')) uri += '/';
    baseIds[std::string(kSarifSourceRoot)] = Json{{"uri", uri}};
  }

  const Json log{
      {"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
      {"version", "2.1.0"},
      {"runs", Json::array({Json{{"tool", Json{{"driver", Json{{"name", "orvo"},
                                                               {"version", ORVO_VERSION},
                                                               {"semanticVersion", ORVO_VERSION},
                                                               {"rules", std::move(rules)}}}}},
                                 {"invocations", Json::array({std::move(invocation)})},
                                 {"originalUriBaseIds", std::move(baseIds)},
                                 {"columnKind", "utf16CodeUnits"},
                                 {"results", std::move(results)}}})}};
  // With the replace handler, bytes that are not valid UTF-8, for instance in a file name, become
  // U+FFFD; the default handler would throw and lose the whole log.
  out << log.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace

std::optional<DiagnosticFormat> diagnosticFormatFromWord(std::string_view word) {
  // The index doubles as the enum value, so the words must stay in the order of DiagnosticFormat,
  // and the bound 4 must grow with both.
  for (int f = 0; f < 4; ++f)
    if (kDiagnosticFormatWords[f] == word) return static_cast<DiagnosticFormat>(f);
  return std::nullopt;
}

SarifArtifact sarifArtifact(std::string_view file, std::string_view base) {
  namespace fs = std::filesystem;
  // With base "/w/p", "src/a.c4" is joined to "/w/p/src/a.c4" and comes back as "src/a.c4" under
  // the base. "../q.c4" becomes "/w/q.c4", whose relative form starts with "..", so it gets a
  // file: URI of its own.
  fs::path path = native_path(file);
  if (!base.empty()) {
    const fs::path root = native_path(base).lexically_normal();
    if (!path.is_absolute()) path = root / path;
    path = path.lexically_normal();
    const fs::path relative = path.lexically_relative(root);
    // An empty result means that no relative path exists, as between two Windows drives; "." is
    // the base folder itself and ".." lies outside it.
    if (!relative.empty() && *relative.begin() != "." && *relative.begin() != "..")
      return {percent_encoded_path(generic_utf8_path(relative)), true};
  }
  const std::string text = forward_slashes(utf8_path(path));
  // Given a base, the path was joined to it above, so it can be written as a file: URI. Without
  // one, a relative name is only escaped: "a b.c4" becomes "a%20b.c4".
  return {is_absolute_path(file) || !base.empty() ? uriFromPath(text) : percent_encoded_path(text),
          false};
}

void writeCheckReport(std::ostream& out, DiagnosticFormat format, const CheckReport& report) {
  switch (format) {
    case DiagnosticFormat::Text:
      return writeText(out, report);
    case DiagnosticFormat::Json:
      return writeJsonLines(out, report);
    case DiagnosticFormat::Github:
      return writeGithub(out, report);
    case DiagnosticFormat::Sarif:
      return writeSarif(out, report);
  }
}

}  // namespace orvo
