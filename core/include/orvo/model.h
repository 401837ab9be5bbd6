// The parsed form of one .c4 diagram text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo {

// The closed sets of the model. Inside the core they are enums; their words (the DSL's
// and the JSON's) appear only where text is read or written.
enum class ElementType : unsigned char {
  Person,
  SoftwareSystem,
  ExternalSystem,
  Container,
  Component,
  Database,
  Boundary,
};
enum class Direction : unsigned char { TB, LR, RL, BT };  // layers top-down, left-right, ...
enum class RelationshipStyle : unsigned char { Solid, Dashed };
// Info is the language checks' own level (the parser gives errors and warnings only).
enum class Severity : unsigned char { Error, Warning, Info };

// What a diagnostic is about, for tools that filter, count or link them: the parser's kinds
// first, then the language checks' (core/src/analysis). Their words are the codes users see.
enum class DiagnosticCode : unsigned char {
  StrayBrace,
  UnknownDirection,
  MissingLabel,
  DuplicateElement,
  ScopeOnNonBoundary,
  UnrecognizedLine,
  UnclosedBoundary,
  UnknownElement,
  UnknownKeyword,
  DrilldownTargetMissing,
  DrilldownOutsideWorkspace,
  UnrelatedElement,
};
inline constexpr std::string_view kDiagnosticCodeWords[] = {"stray-brace",
                                                            "unknown-direction",
                                                            "missing-label",
                                                            "duplicate-element",
                                                            "scope-on-non-boundary",
                                                            "unrecognized-line",
                                                            "unclosed-boundary",
                                                            "unknown-element",
                                                            "unknown-keyword",
                                                            "drilldown-target-missing",
                                                            "drilldown-outside-workspace",
                                                            "unrelated-element"};

inline constexpr std::string_view kElementTypeWords[] = {
    "person",    "software_system", "external_system", "container",
    "component", "database",        "boundary"};
inline constexpr std::string_view kDirectionWords[] = {"TB", "LR", "RL", "BT"};

constexpr std::string_view toString(ElementType t) {
  return kElementTypeWords[static_cast<int>(t)];
}
constexpr std::string_view toString(Direction d) { return kDirectionWords[static_cast<int>(d)]; }
constexpr std::string_view toString(RelationshipStyle s) {
  return s == RelationshipStyle::Dashed ? "dashed" : "solid";
}
constexpr std::string_view toString(Severity s) {
  return s == Severity::Error ? "error" : s == Severity::Warning ? "warning" : "info";
}
constexpr std::string_view toString(DiagnosticCode c) {
  return kDiagnosticCodeWords[static_cast<int>(c)];
}

// The element type a DSL word names (case-sensitive), if any.
constexpr std::optional<ElementType> elementTypeFromWord(std::string_view word) {
  for (int t = 0; t < 7; ++t)
    if (kElementTypeWords[t] == word) return static_cast<ElementType>(t);
  return std::nullopt;
}
// The direction an upper-case word names, if any.
constexpr std::optional<Direction> directionFromWord(std::string_view word) {
  for (int d = 0; d < 4; ++d)
    if (kDirectionWords[d] == word) return static_cast<Direction>(d);
  return std::nullopt;
}

struct DiagramElement {
  std::string id;
  ElementType type = ElementType::Container;
  std::string name;
  std::string technology;
  std::string description;
  std::optional<std::string> parent;  // innermost open boundary at definition
  bool isBoundary = false;
  int line = 0;  // 1-based line of the (last) definition; 0 when built in code
};

struct DiagramRelationship {
  std::string from;
  std::string to;
  std::string label;
  std::string technology;
  RelationshipStyle style = RelationshipStyle::Solid;
  int line = 0;  // 1-based line of the statement; 0 when built in code
};

struct Diagnostic {
  Severity severity = Severity::Warning;
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  std::string message;
  DiagnosticCode code = DiagnosticCode::UnrecognizedLine;  // not part of the model's JSON
};

struct DiagramModel {
  std::string title;
  Direction direction = Direction::TB;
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
