// Diagrams in other diagram-as-code languages: C4 diagrams of Mermaid and of PlantUML's C4
// library written from a model, read back into one, and the .c4 text of a model.
//
// Both languages share the C4 macros (Person, System_Ext, Container, ContainerDb, Boundary,
// Rel, ...). What a model holds and the macros cannot show (a direction they lack, the scale,
// drilldown links, a technology on a person or system, a boundary's description) is written
// as comment lines "orvo: STATEMENT  # why", which the other tool ignores and the import
// reads back, so export then import gives the same model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvo/model.h"

namespace orvo {

enum class C4Dialect : unsigned char { Mermaid, PlantUml };

// A Mermaid C4 diagram (C4Context, C4Container or C4Component by the element types used).
std::string exportMermaid(const DiagramModel& model);
// The Mermaid diagram in a fenced ```mermaid block, ready for a Markdown file.
std::string exportMarkdown(const DiagramModel& model);
// A PlantUML diagram over the C4 library's standard include (<C4/C4_Context>, _Container or
// _Component by the element types used).
std::string exportPlantUml(const DiagramModel& model);

// Something the import changed or left out, at a 1-based line of its input.
struct ImportNote {
  enum class Kind : unsigned char {
    Skipped,  // a statement with no counterpart in a .c4 diagram; nothing was taken from it
    Changed,  // taken, but not exactly as written (the note says how)
  };
  Kind kind = Kind::Skipped;
  int line = 0;
  std::string message;
};

struct ImportResult {
  DiagramModel model;             // without diagnostics
  std::vector<ImportNote> notes;  // in line order
};

// Reads a Mermaid or PlantUML C4 diagram. Never fails: what it cannot take becomes a note.
ImportResult importC4(std::string_view text, C4Dialect dialect);

// The .c4 text of a model: title, direction and scale, the elements with each boundary's
// members inside its braces, the relationships, the drilldown links. Parsing it gives the
// model back (without its diagnostics) for any model the parser or importC4 made.
std::string writeDiagramSource(const DiagramModel& model);

}  // namespace orvo
