// The checks beyond the parser's: one table of named checks, each reading the parsed text and
// adding its findings. The parser's own diagnostics come first, with their ranges, unchanged
// but for one: an unrecognized line that starts with a mistyped keyword becomes the finding
// about that word, so every front end reports the problem once.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/nearest_word.h"
#include "orvo/analysis.h"
#include "text/concat.h"

namespace orvo {

namespace {

using analysis::nearestWord;
using text::concat;

struct CheckRun {
  const DocumentAnalysis& doc;
  const DocumentContext& context;
  const CheckOptions& options;
  std::vector<LanguageDiagnostic>& out;

  std::string_view textOf(SourceSpan span) const {
    return std::string_view(doc.text()).substr(span.begin, span.end - span.begin);
  }
  void warn(SourceSpan span, DiagnosticCode code, std::string message,
            std::string suggestion = {}) {
    out.push_back(LanguageDiagnostic{doc.rangeOf(span), Severity::Warning, code, std::move(message),
                                     std::move(suggestion), std::nullopt});
  }
};

std::string quoted(std::string_view s) { return concat("\"", s, "\""); }

std::string withSuggestion(std::string message, std::string_view suggestion) {
  if (!suggestion.empty()) message += concat("; did you mean ", quoted(suggestion), "?");
  return message;
}

// Relationship ends and drilldown ids that name no element.
void unknownElements(CheckRun& run) {
  std::vector<std::string_view> ids;
  ids.reserve(run.doc.model().elements.size());
  for (const auto& e : run.doc.model().elements) ids.push_back(e.id);
  const std::unordered_set<std::string_view> known(ids.begin(), ids.end());
  const auto check = [&](SourceSpan span) {
    const std::string_view id = run.textOf(span);
    if (span.empty() || known.count(id)) return;
    const std::string suggestion(nearestWord(id, ids).value_or(""));
    run.warn(span, DiagnosticCode::UnknownElement,
             withSuggestion(concat("unknown element ", quoted(id)), suggestion), suggestion);
  };
  for (const auto& st : run.doc.outline().statements) {
    if (st.kind == StatementKind::Relationship) {
      check(st.id);
      check(st.target);
    } else if (st.kind == StatementKind::Drilldown) {
      check(st.id);
    }
  }
}

// An unrecognized line that starts with a near miss of a keyword or type word: the parser's
// finding for the line becomes one about the word, its text followed by the suggestion, so a
// mistyped keyword is reported once.
void unknownKeywords(CheckRun& run) {
  static const std::vector<std::string_view> kWords = {
      "title",           "direction", "scale",     "drilldown", "person",  "software_system",
      "external_system", "container", "component", "database",  "boundary"};
  const std::string_view text(run.doc.text());
  std::unordered_map<int, LanguageDiagnostic*> unrecognized;  // the parser's, by line
  for (LanguageDiagnostic& d : run.out)
    if (d.code == DiagnosticCode::UnrecognizedLine) unrecognized.emplace(d.range.start.line, &d);
  for (const auto& st : run.doc.outline().statements) {
    if (st.kind != StatementKind::Unrecognized || st.word.empty()) continue;
    const auto parsers = unrecognized.find(st.line);
    if (parsers == unrecognized.end()) continue;
    const std::string_view word = run.textOf(st.word);
    // A word followed by an arrow starts a relationship; a known id is no keyword either.
    std::size_t next = st.word.end;
    while (next < st.text.end && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (text.substr(next, 2) == "->" || run.doc.model().elementIndex.count(std::string(word)))
      continue;
    if (std::find(kWords.begin(), kWords.end(), word) != kWords.end()) continue;
    const auto suggestion = nearestWord(word, kWords);
    if (!suggestion) continue;
    LanguageDiagnostic& d = *parsers->second;
    d.range = run.doc.rangeOf(st.word);
    d.code = DiagnosticCode::UnknownKeyword;
    d.message += concat(" \u2014 did you mean ", quoted(*suggestion), "?");
    d.suggestion = std::string(*suggestion);
  }
}

// The nearest existing diagram to a missing target, as a target from the same document.
std::string nearestTarget(const std::string& documentPath, std::string_view target,
                          const std::string& resolved, const FileLookup& files) {
  if (files.hasDiagram(resolved + ".c4")) return std::string(target) + ".c4";
  std::vector<std::string> relative;
  for (const std::string& path : files.diagrams())
    if (path != documentPath) relative.push_back(relativeTarget(documentPath, path));
  const std::vector<std::string_view> candidates(relative.begin(), relative.end());
  return std::string(nearestWord(target, candidates).value_or(""));
}

// Drilldown targets outside the workspace or without a diagram file.
void drilldownTargets(CheckRun& run) {
  if (!run.context.path) return;
  const std::string& documentPath = *run.context.path;
  for (const auto& st : run.doc.outline().statements) {
    if (st.kind != StatementKind::Drilldown) continue;
    const std::string_view target = run.textOf(st.target);
    const std::optional<std::string> resolved = resolveDrilldown(documentPath, target);
    if (!resolved) {
      run.warn(st.target, DiagnosticCode::DrilldownOutsideWorkspace,
               concat("drilldown target ", quoted(target), " lies outside the workspace"));
      continue;
    }
    if (!run.context.files || run.context.files->hasDiagram(*resolved)) continue;
    if (!resolved->ends_with(".c4")) {
      const std::string suggestion =
          run.context.files->hasDiagram(*resolved + ".c4") ? std::string(target) + ".c4" : "";
      run.warn(st.target, DiagnosticCode::DrilldownTargetMissing,
               withSuggestion(concat("drilldown target ", quoted(target), " is not a .c4 file"),
                              suggestion),
               suggestion);
      continue;
    }
    const std::string suggestion =
        nearestTarget(documentPath, target, *resolved, *run.context.files);
    run.warn(
        st.target, DiagnosticCode::DrilldownTargetMissing,
        withSuggestion(concat("drilldown target ", quoted(target), " does not exist"), suggestion),
        suggestion);
  }
}

// Elements that no relationship names (boundaries group, they are not related).
void unrelatedElements(CheckRun& run) {
  if (!run.options.unrelatedElements) return;
  std::unordered_set<std::string_view> related;
  for (const auto& r : run.doc.model().relationships) {
    related.insert(r.from);
    related.insert(r.to);
  }
  // Each element at its effective definition: the last line that defines it.
  std::unordered_map<std::string_view, SourceSpan> definedAt;
  for (const auto& st : run.doc.outline().statements)
    if (st.kind == StatementKind::Element) definedAt[run.textOf(st.id)] = st.id;
  for (const auto& e : run.doc.model().elements) {
    if (e.isBoundary || related.count(e.id)) continue;
    run.out.push_back(LanguageDiagnostic{
        run.doc.rangeOf(definedAt[e.id]), Severity::Info, DiagnosticCode::UnrelatedElement,
        concat("element ", quoted(e.id), " has no relationships"), "", std::nullopt});
  }
}

struct NamedCheck {
  const char* name;
  void (*run)(CheckRun&);
};

constexpr NamedCheck kChecks[] = {
    {"unknown element ids", unknownElements},
    {"unknown keywords", unknownKeywords},
    {"drilldown targets", drilldownTargets},
    {"unrelated elements", unrelatedElements},
};

// The parser's diagnostics with their ranges: from the statement to the end of its line; a
// redefinition points at the first definition too.
void parserDiagnostics(CheckRun& run) {
  const DocumentAnalysis& doc = run.doc;
  const auto& starts = doc.outline().lineStarts;
  std::unordered_map<std::string_view, SourceSpan> firstDefinition;
  for (const auto& st : doc.outline().statements)
    if (st.kind == StatementKind::Element) firstDefinition.try_emplace(run.textOf(st.id), st.id);
  for (const Diagnostic& d : doc.model().diagnostics) {
    LanguageDiagnostic out;
    out.range.start = {d.line, d.column};
    const std::size_t next = static_cast<std::size_t>(d.line);
    std::uint32_t end =
        next < starts.size() ? starts[next] - 1 : static_cast<std::uint32_t>(doc.text().size());
    if (next < starts.size() && end > starts[next - 1] && doc.text()[end - 1] == '\r') --end;
    out.range.end = doc.positionOf(end);
    out.severity = d.severity;
    out.code = d.code;
    out.message = d.message;
    if (d.code == DiagnosticCode::DuplicateElement) {
      const auto it =
          std::lower_bound(doc.outline().statements.begin(), doc.outline().statements.end(), d.line,
                           [](const StatementSpans& st, int l) { return st.line < l; });
      if (it != doc.outline().statements.end() && it->line == d.line) {
        const auto first = firstDefinition.find(run.textOf(it->id));
        if (first != firstDefinition.end() && first->second.begin != it->id.begin)
          out.related = doc.rangeOf(first->second);
      }
    }
    run.out.push_back(std::move(out));
  }
}

}  // namespace

std::vector<LanguageDiagnostic> DocumentAnalysis::diagnostics(const DocumentContext& context,
                                                              const CheckOptions& options) const {
  std::vector<LanguageDiagnostic> out;
  CheckRun run{*this, context, options, out};
  parserDiagnostics(run);
  for (const NamedCheck& check : kChecks) check.run(run);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.range.start.line < b.range.start.line;
  });
  return out;
}

}  // namespace orvo
