// Language analysis of one .c4 text: checks beyond the parser's, completion, navigation and
// renames. The editor (through the WebAssembly module) and `orvo lsp` both ask it.
//
// Positions are 1-based lines and 1-based columns counted in UTF-16 code units, the unit of
// the editor's strings and of the language server protocol; ranges end exclusive. Paths are
// workspace-relative and "/"-separated; the core has no file system, so what exists is asked
// through a FileLookup that the caller answers (from disk, or from the window's file list).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/model.h"
#include "orvo/parser.h"

namespace orvo {

struct TextPosition {
  int line = 1;
  int column = 1;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct TextRange {
  TextPosition start;
  TextPosition end;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// One problem of a text: the parser's (their line, column, severity and message unchanged,
// the range running to the end of the line) and the checks'. An unrecognized line that starts
// with a near miss of a keyword is one finding: code unknown-keyword, the range of the word,
// the parser's message followed by " — did you mean "…"?", and the keyword as suggestion.
struct LanguageDiagnostic {
  TextRange range;
  Severity severity = Severity::Warning;
  DiagnosticCode code = DiagnosticCode::UnrecognizedLine;
  std::string message;
  std::string suggestion;            // text that would replace `range` ("did you mean"), or ""
  std::optional<TextRange> related;  // another place it concerns: the first definition
};

// The diagram files of the workspace, as the caller knows them.
class FileLookup {
 public:
  virtual ~FileLookup() = default;
  // Whether a diagram file exists at this workspace-relative path.
  virtual bool hasDiagram(std::string_view path) const = 0;
  // Every diagram file of the workspace, workspace-relative.
  virtual std::vector<std::string> diagrams() const = 0;
};

// A FileLookup over a list of paths (the window's tree, a test's files).
class ListedFiles final : public FileLookup {
 public:
  explicit ListedFiles(std::vector<std::string> paths);
  bool hasDiagram(std::string_view path) const override;
  std::vector<std::string> diagrams() const override { return paths_; }

 private:
  std::vector<std::string> paths_;  // sorted
};

// Where the analysed text lives. Without a path, drilldown targets are not checked or
// completed; without files, they are resolved but not looked up.
struct DocumentContext {
  std::optional<std::string> path;  // workspace-relative path of the document
  const FileLookup* files = nullptr;
};

struct CheckOptions {
  bool unrelatedElements = false;  // report elements that no relationship names (info)
};

enum class CompletionKind : unsigned char { Keyword, ElementType, Element, Direction, File, Style };
constexpr std::string_view toString(CompletionKind k) {
  constexpr std::string_view words[] = {"keyword", "type", "element", "direction", "file", "style"};
  return words[static_cast<int>(k)];
}

struct CompletionItem {
  std::string label;  // also the text to insert over the completion's range
  CompletionKind kind = CompletionKind::Keyword;
  std::string detail;                      // an element's name; a file's or keyword's note
  std::optional<ElementType> elementType;  // for elements
};

struct Completion {
  TextRange range;  // the word being typed, which an item replaces
  std::vector<CompletionItem> items;
  bool incomplete = false;  // more files matched than were listed
};

// Where an id or a drilldown target leads.
struct Definition {
  enum class Kind : unsigned char { Element, File } kind = Kind::Element;
  TextRange range;   // Element: the id in its definition
  std::string path;  // File: the target resolved in the workspace
};

struct HoverInfo {
  TextRange range;  // the id under the position
  DiagramElement element;
  std::string drilldown;  // its drilldown target as written, or ""
};

struct TextEdit {
  TextRange range;
  std::string newText;
  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct RenameResult {
  std::vector<TextEdit> edits;
  std::string error;  // why it cannot rename (edits then empty)
};

struct DocumentSymbol {
  std::string id;
  ElementType type = ElementType::Container;
  std::string name;
  TextRange range;      // the whole statement; a boundary's reaches its closing brace
  TextRange selection;  // the id
  std::vector<DocumentSymbol> children;
};

struct DocumentLink {
  TextRange range;     // the target as written
  std::string target;  // as written
  std::string path;    // resolved in the workspace; "" when it lies outside
};

// A file or folder that moved, workspace-relative.
struct PathMove {
  std::string from;
  std::string to;
};

// One parsed text and its outline; every question below reads it without parsing again.
class DocumentAnalysis {
 public:
  explicit DocumentAnalysis(std::string text);

  const std::string& text() const { return text_; }
  const DiagramModel& model() const { return model_; }
  const SourceOutline& outline() const { return outline_; }

  // The parser's diagnostics and the checks', ordered by line.
  std::vector<LanguageDiagnostic> diagnostics(const DocumentContext& context,
                                              const CheckOptions& options = {}) const;

  Completion complete(TextPosition at, const DocumentContext& context) const;
  std::optional<Definition> definition(TextPosition at, const DocumentContext& context) const;
  std::optional<HoverInfo> hover(TextPosition at) const;
  // Every place the id at `at` is written: definitions, relationship ends, drilldown lines.
  std::vector<TextRange> references(TextPosition at) const;
  // The id at `at` and its range, when there is one (for a rename to start from).
  std::optional<std::pair<std::string, TextRange>> idAt(TextPosition at) const;
  RenameResult rename(TextPosition at, std::string_view newId) const;
  std::vector<DocumentSymbol> symbols() const;
  std::vector<DocumentLink> links(const DocumentContext& context) const;
  // The edits that keep the drilldown lines pointing at their files after `moves`, and after
  // this document itself moved from `oldPath` to `newPath` (equal when it stays).
  std::vector<TextEdit> relinkDrilldowns(std::string_view oldPath, std::string_view newPath,
                                         const std::vector<PathMove>& moves) const;

  // Conversions between positions and byte offsets of the text.
  TextPosition positionOf(std::uint32_t offset) const;
  TextRange rangeOf(SourceSpan span) const;
  std::uint32_t offsetOf(TextPosition position) const;

 private:
  std::string text_;
  SourceOutline outline_;
  DiagramModel model_;
};

// Drilldown targets: `target` as written in the document at `documentPath`, resolved in the
// workspace ("." folded, ".." cancelling the folder before it); nullopt when it climbs out.
std::optional<std::string> resolveDrilldown(std::string_view documentPath, std::string_view target);
// The relative target that leads from the document at `documentPath` to `path`.
std::string relativeTarget(std::string_view documentPath, std::string_view path);

// Where `path` is after `moves`: moved itself, or inside a moved folder.
std::string movedPath(const std::string& path, const std::vector<PathMove>& moves);

// Whether `word` is a valid element id that no statement would read as something else.
bool isUsableId(std::string_view word);

}  // namespace orvo
