// One analysed text: positions, and the questions about ids (where defined, where used,
// what they are, how to rename them) and the document's outline of symbols and links.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "orvo/analysis.h"
#include "text/concat.h"

namespace orvo {

namespace {

// Answers questions about one parsed text: where an id is defined and used, how to rename it, and
// which symbols and links the document holds. The constructor parses once into the model and the
// outline, and the methods after it only read them. Incoming positions are a line and a UTF-16
// column, both from 1; offsetOf turns them into byte offsets to compare with statement spans, and
// positionOf turns results back. idAt finds the id under the cursor for references, rename,
// definition and hover.
bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// UTF-16 code units of one UTF-8 sequence, by its first byte (continuation bytes count 0).
int utf16Units(unsigned char lead) {
  if ((lead & 0xC0) == 0x80) return 0;
  // Sequences of four bytes encode code points above U+FFFF, which take a surrogate pair in
  // UTF-16.
  return lead >= 0xF0 ? 2 : 1;
}

constexpr std::string_view kKeywords[] = {"title", "direction", "scale", "drilldown"};

}  // namespace

// Decides whether rename may write this word as an id.
bool isUsableId(std::string_view word) {
  // all_of is true for an empty range, so the empty word needs its own test.
  if (word.empty() || !std::all_of(word.begin(), word.end(), isWordByte)) return false;
  if (elementTypeFromWord(word)) return false;
  // A statement starting with a keyword reads as that statement, not as a relationship.
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) == std::end(kKeywords);
}

// Members are initialised in the order of their declaration, not of this list: text_ and outline_
// must be declared before model_, whose initialiser reads the one and fills the other.
DocumentAnalysis::DocumentAnalysis(std::string text)
    : text_(std::move(text)), model_(parseDiagram(text_, outline_)) {}

namespace {

// The end of line `index` (0-based): before its line feed and a carriage return before it.
std::uint32_t lineEnd(const std::string& text, const SourceOutline& outline, std::size_t index) {
  if (index + 1 >= outline.lineStarts.size()) return static_cast<std::uint32_t>(text.size());
  std::uint32_t end = outline.lineStarts[index + 1] - 1;
  // The first test keeps the look back within this line. In "a\r\nb" the second line starts at 3,
  // so the first ends at 2, then at 1 without the carriage return.
  if (end > outline.lineStarts[index] && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

TextPosition DocumentAnalysis::positionOf(std::uint32_t offset) const {
  const auto& starts = outline_.lineStarts;
  const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  const std::size_t index =
      it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
  int column = 1;
  // Reads starts[index] even for an offset before the first start, so the outline must hold at
  // least one line. An offset past the text counts columns only up to its end.
  for (std::uint32_t i = starts[index]; i < offset && i < text_.size(); ++i)
    column += utf16Units(static_cast<unsigned char>(text_[i]));
  return {static_cast<int>(index) + 1, column};
}

TextRange DocumentAnalysis::rangeOf(SourceSpan span) const {
  return {positionOf(span.begin), positionOf(span.end)};
}

// Clamps instead of failing: a line below 1 gives 0, a line past the last gives the end of the
// text, and a column past the line gives its end, before the line break.
std::uint32_t DocumentAnalysis::offsetOf(TextPosition position) const {
  const auto& starts = outline_.lineStarts;
  if (position.line < 1) return 0;
  if (static_cast<std::size_t>(position.line) > starts.size())
    return static_cast<std::uint32_t>(text_.size());
  const std::size_t index = static_cast<std::size_t>(position.line) - 1;
  const std::uint32_t end = lineEnd(text_, outline_, index);
  std::uint32_t i = starts[index];
  int units = 0;
  while (i < end) {
    const int step = utf16Units(static_cast<unsigned char>(text_[i]));
    // In a line holding é (two bytes) and then a, column 2 stops at byte 2 and column 3 at byte 3.
    // A column below 1 stops at the line's start.
    if (units + step > position.column - 1) break;  // also stops inside a surrogate pair
    units += step;
    ++i;
    while (i < end && utf16Units(static_cast<unsigned char>(text_[i])) == 0) ++i;
  }
  return i;
}

namespace {

// The spans of a statement that name element ids.
template <typename Visit>
void forEachIdSpan(const StatementSpans& st, Visit&& visit) {
  // A drilldown's target is left out because it is a file path, not an id; otherwise a rename
  // could rewrite it.
  switch (st.kind) {
    case StatementKind::Element:
    case StatementKind::Drilldown:
      visit(st.id);
      break;
    case StatementKind::Relationship:
      visit(st.id);
      visit(st.target);
      break;
    default:
      break;
  }
}

// The binary search relies on the outline's statements being in line order. Gives null for a line
// without a statement.
const StatementSpans* statementOnLine(const SourceOutline& outline, int line) {
  const auto it = std::lower_bound(outline.statements.begin(), outline.statements.end(), line,
                                   [](const StatementSpans& st, int l) { return st.line < l; });
  return it != outline.statements.end() && it->line == line ? &*it : nullptr;
}

}  // namespace

std::optional<std::pair<std::string, TextRange>> DocumentAnalysis::idAt(TextPosition at) const {
  const StatementSpans* st = statementOnLine(outline_, at.line);
  if (!st) return std::nullopt;
  const std::uint32_t offset = offsetOf(at);
  std::optional<SourceSpan> found;
  forEachIdSpan(*st, [&](SourceSpan span) {
    // `touches` includes the end offset, so a cursor just behind the id still finds it. Empty
    // spans, such as a missing target, are passed over.
    if (!found && !span.empty() && span.touches(offset)) found = span;
  });
  if (!found) return std::nullopt;
  return std::pair{text_.substr(found->begin, found->end - found->begin), rangeOf(*found)};
}

// Lists definitions and uses alike, in source order, including the one under the cursor.
std::vector<TextRange> DocumentAnalysis::references(TextPosition at) const {
  std::vector<TextRange> out;
  const auto id = idAt(at);
  if (!id) return out;
  for (const auto& st : outline_.statements)
    forEachIdSpan(st, [&](SourceSpan span) {
      // Compares the written text, so repeated definitions of one id are all found.
      if (std::string_view(text_).substr(span.begin, span.end - span.begin) == id->first)
        out.push_back(rangeOf(span));
    });
  return out;
}

// Fills either the error or the edits. Renaming an id to itself leaves both empty, which means
// there is nothing to change.
RenameResult DocumentAnalysis::rename(TextPosition at, std::string_view newId) const {
  RenameResult result;
  const auto id = idAt(at);
  if (!id) {
    result.error = "no element id here";
  } else if (!isUsableId(newId)) {
    result.error = text::concat(
        "\"", newId, "\" is not a usable id: letters, digits and underscores, not a keyword");
  } else if (newId != id->first && model_.find(std::string(newId))) {
    result.error = text::concat("an element \"", newId, "\" already exists");
  } else if (newId != id->first) {
    for (const TextRange& range : references(at))
      result.edits.push_back(TextEdit{range, std::string(newId)});
  }
  return result;
}

namespace {

// The statement that defines `id` with effect: the last element line naming it.
const StatementSpans* effectiveDefinition(const std::string& text, const SourceOutline& outline,
                                          std::string_view id) {
  // Keeps overwriting the match, so a later redefinition wins.
  const StatementSpans* found = nullptr;
  for (const auto& st : outline.statements)
    if (st.kind == StatementKind::Element &&
        std::string_view(text).substr(st.id.begin, st.id.end - st.id.begin) == id)
      found = &st;
  return found;
}

}  // namespace

std::optional<Definition> DocumentAnalysis::definition(TextPosition at,
                                                       const DocumentContext& context) const {
  if (const auto id = idAt(at)) {
    const StatementSpans* st = effectiveDefinition(text_, outline_, id->first);
    // The id is used but no element line defines it.
    if (!st) return std::nullopt;
    return Definition{Definition::Kind::Element, rangeOf(st->id), ""};
  }
  // Reached only when the cursor is on no id, which leaves a drilldown's target as the other place
  // with a definition.
  const StatementSpans* st = statementOnLine(outline_, at.line);
  if (!st || st->kind != StatementKind::Drilldown || !st->target.touches(offsetOf(at)))
    return std::nullopt;
  // Without a document path the target resolves from the workspace root, so one that starts with
  // ".." gives no definition.
  const auto path = resolveDrilldown(
      context.path.value_or(""),
      std::string_view(text_).substr(st->target.begin, st->target.end - st->target.begin));
  if (!path) return std::nullopt;
  return Definition{Definition::Kind::File, rangeOf(st->target), *path};
}

std::optional<HoverInfo> DocumentAnalysis::hover(TextPosition at) const {
  const auto id = idAt(at);
  if (!id) return std::nullopt;
  const DiagramElement* element = model_.find(id->first);
  // An id may be named in a relationship without an element behind it; there is nothing to show
  // then.
  if (!element) return std::nullopt;
  const std::string* drilldown = model_.drilldownFor(id->first);
  return HoverInfo{id->second, *element, drilldown ? *drilldown : ""};
}

// Works in two passes: first a flat list of nodes with parent indexes, then the nesting of
// children into parents.
std::vector<DocumentSymbol> DocumentAnalysis::symbols() const {
  struct Node {
    DocumentSymbol symbol;
    int parent;
  };
  std::vector<Node> nodes;
  std::vector<int> open;  // nodes of the boundaries whose `{` is open, innermost last
  const std::string_view text(text_);
  for (const auto& st : outline_.statements) {
    if (st.kind == StatementKind::Close) {
      if (!open.empty()) {
        // A boundary's range first covers just its own line; the closing line stretches it. A
        // close with nothing open is ignored.
        nodes[open.back()].symbol.range.end = positionOf(st.text.end);
        open.pop_back();
      }
      continue;
    }
    if (st.kind != StatementKind::Element) continue;
    DocumentSymbol symbol;
    symbol.id = text.substr(st.id.begin, st.id.end - st.id.begin);
    symbol.type = elementTypeFromWord(text.substr(st.word.begin, st.word.end - st.word.begin))
                      .value_or(ElementType::Container);
    // The name: the first quoted field after the id.
    const std::size_t quote = text.find('"', st.id.end);
    // The search runs on through the whole text, so both quotes are checked against the
    // statement's end; a quote on a later line, or none (npos), leaves the name empty.
    if (quote < st.text.end) {
      const std::size_t close = text.find('"', quote + 1);
      if (close < st.text.end) symbol.name = text.substr(quote + 1, close - quote - 1);
    }
    symbol.range = rangeOf(st.text);
    symbol.selection = rangeOf(st.id);
    // The parent is already in the list, so its index is always lower than the child's.
    nodes.push_back(Node{std::move(symbol), open.empty() ? -1 : open.back()});
    if (st.opensScope && nodes.back().symbol.type == ElementType::Boundary)
      open.push_back(static_cast<int>(nodes.size()) - 1);
  }
  // A boundary left open reaches the end of the text.
  for (const int index : open) nodes[index].symbol.range.end = positionOf(text_.size());
  // Children are moved into their parents from the last node back, so each is complete first.
  std::vector<std::vector<DocumentSymbol>> children(nodes.size());
  std::vector<DocumentSymbol> roots;
  // With boundary 0 holding nodes 1 and 2, node 2 is stored first and node 1 next; the reversal
  // restores source order before node 0 is moved.
  for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
    auto& own = children[i];
    std::reverse(own.begin(), own.end());
    nodes[i].symbol.children = std::move(own);
    if (nodes[i].parent < 0)
      roots.push_back(std::move(nodes[i].symbol));
    else
      children[nodes[i].parent].push_back(std::move(nodes[i].symbol));
  }
  std::reverse(roots.begin(), roots.end());
  return roots;
}

std::vector<DocumentLink> DocumentAnalysis::links(const DocumentContext& context) const {
  std::vector<DocumentLink> out;
  for (const auto& st : outline_.statements) {
    if (st.kind != StatementKind::Drilldown) continue;
    const std::string target = text_.substr(st.target.begin, st.target.end - st.target.begin);
    // The resolved path stays empty when the target climbs out of the workspace.
    out.push_back(DocumentLink{rangeOf(st.target), target,
                               resolveDrilldown(context.path.value_or(""), target).value_or("")});
  }
  return out;
}

}  // namespace orvo
