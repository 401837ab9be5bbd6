// Mermaid and PlantUML C4 diagrams from a model. The two languages share the C4 macros and
// differ in their frame (header, include, comment mark), in direction and in how a dashed
// relationship is drawn; the differences are the fields of a Dialect.
#include <string>
#include <vector>

#include "interchange/c4_macros.h"
#include "interchange/element_tree.h"
#include "orvo/interchange.h"

namespace orvo {

namespace {

using interchange::C4Level;
using interchange::kElementMacros;

// Takes the highest level among the elements, relying on C4Level being declared from Context up to
// Component. A person and a component together give Component; an empty model gives Context.
C4Level levelOf(const DiagramModel& model) {
  C4Level level = C4Level::Context;
  for (const auto& e : model.elements) {
    // The table is indexed by the enum's value, so its rows must stay in ElementType's order.
    const C4Level l = kElementMacros[static_cast<int>(e.type)].level;
    if (l > level) level = l;
  }
  return level;
}

// Builds the text in one pass: the methods append to out_, while whatever the target language
// cannot express gathers in kept_ and is written as comments at the end. A writer serves one
// write() call, which moves out_ away, and it holds a reference to the model, which must outlive
// it.
class C4Writer {
 public:
  C4Writer(const DiagramModel& model, C4Dialect dialect) : m_(model), dialect_(dialect) {}

  std::string write() {
    const C4Level level = levelOf(m_);
    if (plantUml()) {
      static constexpr const char* kIncludes[] = {"<C4/C4_Context>", "<C4/C4_Container>",
                                                  "<C4/C4_Component>"};
      out_ += "@startuml\n!include ";
      out_ += kIncludes[static_cast<int>(level)];
      out_ += "\n";
    } else {
      static constexpr const char* kHeaders[] = {"C4Context", "C4Container", "C4Component"};
      out_ += kHeaders[static_cast<int>(level)];
      out_ += "\n";
    }
    if (!m_.title.empty()) out_ += "title " + m_.title + "\n";
    writeDirection();
    // Has to come before the relationships, which call the macro it defines.
    writeAsyncMacro();

    // The first callback opens a boundary's brace through writeElement; the second closes it at
    // the same depth.
    interchange::ElementTree(m_).walk(
        [&](const DiagramElement& e, int depth) { writeElement(e, depth); },
        [&](const DiagramElement&, int depth) {
          indent(depth);
          out_ += "}\n";
        });
    for (const auto& r : m_.relationships) writeRelationship(r);
    // Runs after every other step that may call keep(), since statements added later would not be
    // written.
    writeKeptStatements();
    if (plantUml()) out_ += "@enduml\n";
    return std::move(out_);
  }

 private:
  bool plantUml() const { return dialect_ == C4Dialect::PlantUml; }
  const char* language() const { return plantUml() ? "C4-PlantUML" : "Mermaid's C4 diagrams"; }
  void comment(const std::string& text) {
    out_ += plantUml() ? "' " : "%% ";
    out_ += text;
    out_ += "\n";
  }
  // A statement the other language cannot show, kept for the import, and why.
  void keep(std::string statement, const std::string& why) {
    // The reason follows a #, which starts a comment in .c4, so the import can parse the whole
    // line as a statement: "orvo: direction LR  # no layout direction in ...".
    kept_.push_back("orvo: " + std::move(statement) + "  # " + why);
  }
  void indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 2, ' '); }
  // Adds no escaping: it relies on the text holding no double quote, which a .c4 field cannot
  // contain.
  void quoted(const std::string& text) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  }

  void writeDirection() {
    switch (m_.direction) {
      case Direction::TB:
        return;
      case Direction::LR:
        if (plantUml()) {
          out_ += "left to right direction\n";
          return;
        }
        return keep("direction LR", "no layout direction in " + std::string(language()));
      case Direction::RL:
        // Left to right is the nearest layout PlantUML offers. The kept statement is applied after
        // the macros on import, so it turns LR back into RL.
        if (plantUml()) out_ += "left to right direction\n";
        return keep("direction RL", "no right-to-left layout in " + std::string(language()));
      case Direction::BT:
        return keep("direction BT", "no bottom-to-top layout in " + std::string(language()));
    }
  }

  // PlantUML's C4 library has no dashed relationship: the file defines one beside Rel.
  void writeAsyncMacro() {
    if (!plantUml()) return;
    for (const auto& r : m_.relationships) {
      if (r.style != RelationshipStyle::Dashed) continue;
      comment("Rel_Async: an asynchronous relationship, drawn dashed (the C4 library has none)");
      out_ += std::string("!define ") + interchange::kAsyncRelMacro +
              "(e_from, e_to, e_label, e_techn) e_from ..> e_to : "
              "\"===e_label\\n//<size:12>[e_techn]</size>//\"\n";
      // One definition serves all dashed relationships, so the first one found ends the search.
      return;
    }
  }

  void writeElement(const DiagramElement& e, int depth) {
    const auto& macro = kElementMacros[static_cast<int>(e.type)];
    indent(depth);
    out_ += macro.name;
    out_ += '(';
    out_ += e.id;
    out_ += ", ";
    quoted(e.name);
    bool lost = false;
    switch (macro.fields) {
      case interchange::MacroFields::Description:
        // Person(alias, label, descr): the technology has no place.
        if (!e.description.empty()) {
          out_ += ", ";
          quoted(e.description);
        }
        lost = !e.technology.empty();
        break;
      case interchange::MacroFields::TechnologyDescription:
        // The technology is required by older versions of the C4 library.
        out_ += ", ";
        // Written even when empty, because arguments go by position: without the "" a description
        // would be read as the technology.
        quoted(e.technology);
        if (!e.description.empty()) {
          out_ += ", ";
          quoted(e.description);
        }
        break;
      case interchange::MacroFields::Type:
        // Boundary(alias, label, type): the description has no place.
        if (!e.technology.empty()) {
          out_ += ", ";
          quoted(e.technology);
        }
        lost = !e.description.empty();
        break;
    }
    out_ += e.isBoundary ? ") {\n" : ")\n";
    // The whole element is kept as one .c4 statement. On import it is matched by id and its name,
    // technology and description are copied over, while the parent stays as the nesting of the
    // macros gave it.
    if (lost) {
      DiagramElement alone = e;
      // The parent is not part of the one-element model, so the reference to it is cleared.
      alone.parent.reset();
      alone.isBoundary = false;  // the braces belong to the macro line
      DiagramModel one;
      one.elements.push_back(std::move(alone));
      std::string line = writeDiagramSource(one);
      // Drops the closing newline, because keep() adds the reason on the same line.
      line.pop_back();
      keep(line,
           std::string("no ") +
               (macro.fields == interchange::MacroFields::Type ? "description" : "technology") +
               " in " + std::string(macro.name));
    }
  }

  // A dashed relationship without technology becomes Rel_Async(a, b, "uses", "") in PlantUML and
  // Rel(a, b, "uses", "", $tags="async") in Mermaid.
  void writeRelationship(const DiagramRelationship& r) {
    const bool dashed = r.style == RelationshipStyle::Dashed;
    out_ += dashed && plantUml() ? interchange::kAsyncRelMacro : "Rel";
    out_ += '(' + r.from + ", " + r.to + ", ";
    quoted(r.label);
    // The defined macro has four parameters, so PlantUML's dashed form passes the technology even
    // when it is empty.
    if (!r.technology.empty() || (dashed && plantUml())) {
      out_ += ", ";
      quoted(r.technology);
    }
    if (dashed && !plantUml()) {
      if (r.technology.empty()) out_ += ", \"\"";
      out_ += ", $tags=\"";
      out_ += interchange::kAsyncTag;
      out_ += "\"";
    }
    out_ += ")\n";
  }

  void writeKeptStatements() {
    if (m_.scale) keep("scale " + *m_.scale, "no initial zoom in " + std::string(language()));
    for (const auto& [id, target] : m_.drilldowns)
      keep("drilldown " + id + " -> " + target,
           "no links between diagrams in " + std::string(language()));
    bool dashed = false;
    for (const auto& r : m_.relationships) dashed |= r.style == RelationshipStyle::Dashed;
    // Written with comment() and without the "orvo:" prefix, so the import ignores it; the dashed
    // style comes back from the tag on each relationship.
    if (dashed && !plantUml())
      comment(std::string("Mermaid draws no dashed lines: asynchronous relationships carry the "
                          "tag \"") +
              interchange::kAsyncTag + "\"");
    // Checked after the scale and drilldowns are added; with nothing kept, the heading is left out
    // too.
    if (kept_.empty()) return;
    comment("What " + std::string(language()) +
            " cannot show, kept for orvo (orvo import reads these lines):");
    for (const auto& line : kept_) comment(line);
  }

  const DiagramModel& m_;
  C4Dialect dialect_;
  std::string out_;
  std::vector<std::string> kept_;
};

}  // namespace

std::string exportMermaid(const DiagramModel& model) {
  return C4Writer(model, C4Dialect::Mermaid).write();
}

std::string exportPlantUml(const DiagramModel& model) {
  return C4Writer(model, C4Dialect::PlantUml).write();
}

std::string exportMarkdown(const DiagramModel& model) {
  // The Mermaid text ends with a newline, which puts the closing fence on its own line.
  return "```mermaid\n" + exportMermaid(model) + "```\n";
}

}  // namespace orvo
