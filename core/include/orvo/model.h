// The parsed form of one .c4 diagram text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvo {

struct DiagramElement {
  std::string id;
  // person, software_system, external_system, container, component, database or boundary
  std::string type;
  std::string name;
  std::string technology;
  std::string description;
  std::optional<std::string> parent;  // innermost open boundary at definition
  bool isBoundary = false;
};

struct DiagramRelationship {
  std::string from;
  std::string to;
  std::string label;
  std::string technology;
  std::string style = "solid";  // "solid" or "dashed"
};

struct Diagnostic {
  std::string severity;  // "error" or "warning"
  int line = 0;          // 1-based
  int column = 0;        // 1-based
  std::string message;
};

struct DiagramModel {
  std::string title;
  std::string direction = "TB";
  std::optional<std::string> scale;
  // Elements in the order each id was first defined; elementIndex maps id -> position.
  std::vector<DiagramElement> elements;
  std::unordered_map<std::string, std::size_t> elementIndex;
  std::vector<DiagramRelationship> relationships;
  // Drilldown links in the order each id first got one; the last statement's target wins.
  std::vector<std::pair<std::string, std::string>> drilldowns;
  std::vector<Diagnostic> diagnostics;

  const DiagramElement* find(const std::string& id) const {
    auto it = elementIndex.find(id);
    return it == elementIndex.end() ? nullptr : &elements[it->second];
  }
  const std::string* drilldownFor(const std::string& id) const {
    for (const auto& [from, target] : drilldowns)
      if (from == id) return &target;
    return nullptr;
  }
};

}  // namespace orvo
