// The .c4 line-based DSL parser. Never fails: problems become diagnostics.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orvo/model.h"

namespace orvo {

// Byte offsets [begin, end) into the parsed text.
struct SourceSpan {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
  bool touches(std::uint32_t offset) const { return begin <= offset && offset <= end; }
};

enum class StatementKind : unsigned char {
  Close,
  Title,
  Direction,
  Scale,
  Drilldown,
  Relationship,  // also one that lacks its label (the ids are written all the same)
  Element,
  Unrecognized,
};

// Where the parts of one statement stand; spans that do not apply stay empty.
struct StatementSpans {
  StatementKind kind = StatementKind::Unrecognized;
  bool opensScope = false;  // an element line ending with `{`
  int line = 0;             // 1-based
  SourceSpan text;          // the statement, comment removed and trimmed
  SourceSpan word;          // its first word: keyword, type word, source id or unknown word
  SourceSpan id;            // element id, drilldown id, relationship source
  SourceSpan target;        // relationship target id, drilldown target, direction word
};

// The statements of a text in source order, and where each line starts (lineStarts[n - 1] is
// the offset of line n), for the language tools.
struct SourceOutline {
  std::vector<StatementSpans> statements;
  std::vector<std::uint32_t> lineStarts;
};

DiagramModel parseDiagram(std::string_view source);
// The same model, and the outline of the text into `outline` (replacing what it held).
DiagramModel parseDiagram(std::string_view source, SourceOutline& outline);

}  // namespace orvo
