// The .c4 text of a model. Fields are written in quotes with trailing empty ones left out;
// the reader has no escape, so the model must hold no double quote in a field (the parser
// and the import never make one).
#include <string>

#include "interchange/element_tree.h"
#include "orvo/interchange.h"

namespace orvo {

namespace {

void appendFields(std::string& out, std::initializer_list<const std::string*> fields) {
  std::size_t count = fields.size();
  while (count > 1 && (*(fields.begin() + count - 1))->empty()) --count;
  for (std::size_t i = 0; i < count; ++i) {
    out += " \"";
    out += **(fields.begin() + i);
    out += '"';
  }
}

}  // namespace

std::string writeDiagramSource(const DiagramModel& model) {
  std::string out;
  if (!model.title.empty()) out += "title " + model.title + "\n";
  if (model.direction != Direction::TB)
    out += "direction " + std::string(toString(model.direction)) + "\n";
  if (model.scale) out += "scale " + *model.scale + "\n";

  if (!model.elements.empty()) {
    if (!out.empty()) out += "\n";
    interchange::ElementTree(model).walk(
        [&](const DiagramElement& e, int depth) {
          out.append(static_cast<std::size_t>(depth) * 2, ' ');
          out += toString(e.type);
          out += ' ';
          out += e.id;
          appendFields(out, {&e.name, &e.technology, &e.description});
          out += e.isBoundary ? " {\n" : "\n";
        },
        [&](const DiagramElement&, int depth) {
          out.append(static_cast<std::size_t>(depth) * 2, ' ');
          out += "}\n";
        });
  }

  if (!model.relationships.empty()) {
    if (!out.empty()) out += "\n";
    for (const auto& r : model.relationships) {
      out += r.from + " -> " + r.to;
      appendFields(out, {&r.label, &r.technology});
      if (r.style == RelationshipStyle::Dashed) out += " async";
      out += "\n";
    }
  }

  if (!model.drilldowns.empty()) {
    if (!out.empty()) out += "\n";
    for (const auto& [id, target] : model.drilldowns)
      out += "drilldown " + id + " -> " + target + "\n";
  }
  return out;
}

}  // namespace orvo
