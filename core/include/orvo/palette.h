// Every colour of the diagram picture in one place. The drawing keeps these fixed
// colours whatever the application's theme; only an export's background is chosen.
#pragma once

#include <optional>
#include <string_view>

#include "orvo/model.h"

namespace orvo::palette {

// An element type's box: fill, outline, text, and the stereotype shown above the name.
struct ElementColours {
  std::string_view fill;
  std::string_view stroke;
  std::string_view text;
  std::string_view stereotype;
};

inline constexpr ElementColours kPerson{"#08427b", "#052e56", "#ffffff", "Person"};
inline constexpr ElementColours kSoftwareSystem{"#1168bd", "#0b4884", "#ffffff", "Software System"};
inline constexpr ElementColours kExternalSystem{"#8c8c8c", "#5f5f5f", "#ffffff", "External System"};
inline constexpr ElementColours kContainer{"#438dd5", "#2e6295", "#ffffff", "Container"};
inline constexpr ElementColours kComponent{"#85bbf0", "#5d82a8", "#0b3558", "Component"};
inline constexpr ElementColours kDatabase{"#438dd5", "#2e6295", "#ffffff", "Database"};

constexpr const ElementColours& forType(ElementType type) {
  switch (type) {
    case ElementType::Person:
      return kPerson;
    case ElementType::SoftwareSystem:
      return kSoftwareSystem;
    case ElementType::ExternalSystem:
      return kExternalSystem;
    case ElementType::Component:
      return kComponent;
    case ElementType::Database:
      return kDatabase;
    case ElementType::Container:
    case ElementType::Boundary:
      break;
  }
  return kContainer;
}

inline constexpr std::string_view kEdge = "#475569";  // edge lines and arrowheads
inline constexpr std::string_view kBoundaryFrame = "#475569";
inline constexpr std::string_view kBoundaryLabel = "#334155";
inline constexpr std::string_view kLabelText = "#334155";
inline constexpr std::string_view kLabelTechnology = "#64748b";
inline constexpr std::string_view kLabelBoxFill = "#ffffff";
inline constexpr std::string_view kLabelBoxStroke = "#cbd5e1";
inline constexpr std::string_view kTitle = "#737373";
inline constexpr std::string_view kDatabaseRimFill = "rgba(255,255,255,0.12)";
inline constexpr std::string_view kChevronFill = "rgba(255,255,255,0.28)";
inline constexpr std::string_view kShadow = "#000";

// The background an exported picture is drawn over: the application's own (the light
// theme's page colour, used whichever theme is shown), plain white, or none.
enum class Background : unsigned char { Theme, White, Transparent };
inline constexpr std::string_view kBackgroundWords[] = {"theme", "white", "transparent"};

constexpr std::optional<Background> backgroundFromWord(std::string_view word) {
  for (int b = 0; b < 3; ++b)
    if (kBackgroundWords[b] == word) return static_cast<Background>(b);
  return std::nullopt;
}

// The colour painted under the picture; empty for none.
constexpr std::string_view backgroundColour(Background background) {
  switch (background) {
    case Background::Theme:
      return "#dddddd";
    case Background::White:
      return "#ffffff";
    case Background::Transparent:
      break;
  }
  return "";
}

}  // namespace orvo::palette
