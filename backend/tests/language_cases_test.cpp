// The language analysis against the table of cases that the TypeScript tests run against the
// WebAssembly build of the same core: checks, completion, definitions, renames, relinking.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "orvo/analysis.h"
#include "support/json.h"

namespace orvo {
namespace {

// The file is parsed on the first call only, and the tests share that one read-only table, each
// taking its own section by key.
const Json& cases() {
  static const Json table = [] {
    std::ifstream in(ORVO_LANGUAGE_CASES);
    return Json::parse(in);
  }();
  return table;
}

// The text of a case with its cursor mark taken out, and the cursor's position.
struct MarkedText {
  std::string text;
  TextPosition cursor;
};

// Joins the lines with "\n" and none after the last. Lines and columns count from 1: ["ab", "c|d"]
// gives the text "ab\ncd" and the cursor {2, 2}. Without a bar the cursor keeps its default.
MarkedText marked(const Json& lines) {
  MarkedText out;
  int line = 1;
  for (const Json& l : lines) {
    std::string s = l.get<std::string>();
    if (line > 1) out.text += '\n';
    // Only the first bar of a line is taken out, and a bar on a later line replaces the cursor
    // found before it, so a case should hold one at most.
    if (const auto bar = s.find('|'); bar != std::string::npos) {
      // The column in UTF-16 units: the cases put the cursor after ASCII text only.
      out.cursor = {line, static_cast<int>(bar) + 1};
      s.erase(bar, 1);
    }
    out.text += s;
    ++line;
  }
  return out;
}

std::string describe(const TextRange& r) {
  return std::to_string(r.start.line) + ":" + std::to_string(r.start.column) + "-" +
         std::to_string(r.end.line) + ":" + std::to_string(r.end.column);
}

// The suggestion and the related range are added only when present, so an expected line without
// "=>" or "@" also checks that there is none.
std::string describe(const LanguageDiagnostic& d) {
  std::string out = describe(d.range) + " " + std::string(toString(d.severity)) + " " +
                    std::string(toString(d.code)) + ": " + d.message;
  if (!d.suggestion.empty()) out += " => " + d.suggestion;
  if (d.related) out += " @ " + describe(*d.related);
  return out;
}

// Owns the file list that `context.files` points to, so it must outlive every use of `context`.
struct Context {
  std::optional<ListedFiles> files;
  DocumentContext context;
};

// Leaves `context.files` unset: a pointer to the local list could dangle once the struct is moved
// out. The caller sets it when the struct is in its final place.
Context contextOf(const Json& c) {
  Context out;
  if (c.contains("path")) out.context.path = c["path"].get<std::string>();
  if (c.contains("files")) out.files.emplace(c["files"].get<std::vector<std::string>>());
  return out;
}

TEST(LanguageCases, Checks) {
  for (const Json& c : cases()["checks"]) {
    Context ctx = contextOf(c);
    if (ctx.files) ctx.context.files = &*ctx.files;
    const DocumentAnalysis doc(marked(c["text"]).text);
    std::vector<std::string> got;
    for (const auto& d : doc.diagnostics(ctx.context, {c.value("unrelated", false)}))
      got.push_back(describe(d));
    // Whole lists are compared, so a missing, extra or reordered diagnostic fails the case.
    EXPECT_EQ(got, c["expect"].get<std::vector<std::string>>()) << c["name"];
  }
}

TEST(LanguageCases, Completion) {
  for (const Json& c : cases()["completion"]) {
    Context ctx = contextOf(c);
    if (ctx.files) ctx.context.files = &*ctx.files;
    const MarkedText m = marked(c["text"]);
    const Completion completion = DocumentAnalysis(m.text).complete(m.cursor, ctx.context);
    std::vector<std::string> got;
    for (const auto& item : completion.items) {
      got.push_back(std::string(toString(item.kind)) + ":" + item.label);
      // Details are compared only for the labels the case names; the other items are checked by
      // kind and label alone.
      if (c.contains("details") && c["details"].contains(item.label)) {
        EXPECT_EQ(item.detail, c["details"][item.label].get<std::string>()) << c["name"];
      }
    }
    EXPECT_EQ(got, c["expect"].get<std::vector<std::string>>()) << c["name"];
    if (c.contains("range")) {
      EXPECT_EQ(describe(completion.range), c["range"]) << c["name"];
    }
  }
}

TEST(LanguageCases, Definition) {
  for (const Json& c : cases()["definition"]) {
    Context ctx = contextOf(c);
    const MarkedText m = marked(c["text"]);
    const auto found = DocumentAnalysis(m.text).definition(m.cursor, ctx.context);
    // Stays null when nothing is found, which a case expects as a JSON null.
    Json got = nullptr;
    if (found)
      got = found->kind == Definition::Kind::File ? "file:" + found->path : describe(found->range);
    EXPECT_EQ(got, c["expect"]) << c["name"];
  }
}

TEST(LanguageCases, Rename) {
  for (const Json& c : cases()["rename"]) {
    const MarkedText m = marked(c["text"]);
    const std::string newId = c["newId"];
    const RenameResult result = DocumentAnalysis(m.text).rename(m.cursor, newId);
    Json got;
    if (!result.error.empty()) {
      got = Json{{"error", result.error}};
    } else {
      // Set explicitly so that a rename without edits compares as [] and not as null.
      got = Json::array();
      for (const auto& e : result.edits) {
        EXPECT_EQ(e.newText, newId);
        got.push_back(describe(e.range));
      }
    }
    EXPECT_EQ(got, c["expect"]) << c["name"];
  }
}

TEST(LanguageCases, Relink) {
  for (const Json& c : cases()["relink"]) {
    std::vector<PathMove> moves;
    for (const Json& m : c["moves"]) moves.push_back({m[0], m[1]});
    const DocumentAnalysis doc(marked(c["text"]).text);
    std::vector<std::string> got;
    // The new text is part of the line here, since it can differ from edit to edit, unlike in a
    // rename.
    for (const auto& e : doc.relinkDrilldowns(c["oldPath"].get<std::string>(),
                                              c["newPath"].get<std::string>(), moves))
      got.push_back(describe(e.range) + " " + e.newText);
    EXPECT_EQ(got, c["expect"].get<std::vector<std::string>>()) << c["name"];
  }
}

}  // namespace
}  // namespace orvo
