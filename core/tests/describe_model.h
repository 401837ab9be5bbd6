// A model as text, one line per fact, so a test case reads "input -> facts".
#pragma once

#include <string>

#include "orvo/model.h"

namespace orvo {

// One line per fact of the model, defaults left out, so a case reads like the text it parses.
inline std::string describe(const DiagramModel& m) {
  std::string out;
  const auto q = [](const std::string& s) { return "\"" + s + "\""; };
  if (!m.title.empty()) out += "title " + m.title + "\n";
  if (m.direction != Direction::TB) out += "direction " + std::string(toString(m.direction)) + "\n";
  if (m.scale) out += "scale " + *m.scale + "\n";
  for (const auto& e : m.elements) {
    out += "E " + e.id + " " + std::string(toString(e.type)) + " " + q(e.name) + " " +
           q(e.technology) + " " + q(e.description);
    if (e.parent) out += " in " + *e.parent;
    if (e.isBoundary != (e.type == ElementType::Boundary)) out += " BAD-isBoundary";
    out += "\n";
  }
  for (const auto& r : m.relationships)
    out += "R " + r.from + " -> " + r.to + " " + q(r.label) + " " + q(r.technology) + " " +
           std::string(toString(r.style)) + "\n";
  for (const auto& [id, target] : m.drilldowns) out += "D " + id + " -> " + target + "\n";
  for (const auto& d : m.diagnostics)
    out += "! " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
           std::string(toString(d.severity)) + " " + d.message + "\n";
  return out;
}

}  // namespace orvo
