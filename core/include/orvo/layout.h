// Measuring and layered layout of a DiagramModel.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/model.h"

namespace orvo {

struct Point {
  double x = 0;
  double y = 0;
};

struct ElementMeasure {
  double width = 0;
  double height = 0;
  std::vector<std::string> nameLines;
  std::vector<std::string> techLines;  // "[tech]" wrapped; empty without technology
  std::vector<std::string> descLines;
};

// A laid-out node: centre and size. For a boundary with members this is its frame.
struct LayoutNode {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct LayoutEdge {
  std::string source;
  std::string target;
  std::string label;
  double labelWidth = 0;
  double labelHeight = 0;
  std::vector<Point> points;  // source border -> target border
  std::optional<Point> labelCentre;
};

// An edge label's box as the layout reserves it, with its wrapped lines.
struct LabelMeasure {
  double width = 0;
  double height = 0;
  std::vector<std::string> labelLines;
  std::vector<std::string> techLines;  // "[tech]" wrapped; empty without technology
};

struct DiagramLayout {
  // Whole drawing including margins; NaN when the graph has no nodes.
  double width = 0;
  double height = 0;
  std::unordered_map<std::string, LayoutNode> nodes;
  std::vector<LayoutEdge> edges;  // in the order each (source, target) pair was first added
  std::unordered_map<std::string, ElementMeasure> measures;
  // What the layout had to leave out (a relationship it cannot draw, a boundary nested
  // in itself), one error per statement, naming its line; the rest is laid out.
  std::vector<Diagnostic> problems;

  const LayoutNode* node(const std::string& id) const {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
  }
  const LayoutEdge* edge(const std::string& source, const std::string& target) const {
    for (const auto& e : edges)
      if (e.source == source && e.target == target) return &e;
    return nullptr;
  }
};

// Thrown when the engine cannot lay out a graph at all (one too large to lay out).
struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::string> wrapText(std::string_view text, std::size_t maxLength);
ElementMeasure measureElement(const DiagramElement& element);
// An edge's label box: label and bracketed technology wrapped (greedily, at word
// breaks; a word longer than a line is cut) to fit the widest box, the box as wide
// as the longest line and as high as the lines.
LabelMeasure measureLabel(std::string_view label, std::string_view technology);
// The width of that box.
double labelBoxWidth(std::string_view label, std::string_view technology);
DiagramLayout layoutDiagram(const DiagramModel& model);

}  // namespace orvo
