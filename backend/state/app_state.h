// The persisted application state and its JSON form.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {

struct PersistedTab {
  std::string path;
  std::string name;
  bool preview = false;

  bool operator==(const PersistedTab&) const = default;
};

struct WindowState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;

  bool operator==(const WindowState&) const = default;
};

struct AppState {
  std::optional<std::string> folder_path;
  std::vector<PersistedTab> open_tabs;
  std::optional<std::string> active_tab_path;
  std::string theme = "light";
  std::string view_mode = "split";
  bool single_tab_mode = false;
  double sidebar_width = 256.0;
  double split_ratio = 0.5;
  // The background of exported pictures: "theme", "white" or "transparent" as the UI wrote it.
  std::string export_background = "theme";
  std::optional<WindowState> window;

  bool operator==(const AppState&) const = default;
};

// A value of a wrong type or a missing required key; the message names where.
struct StateFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Missing keys take their defaults and unknown keys are ignored. Throws StateFormatError.
AppState app_state_from_json(const nlohmann::json& value);
AppState app_state_from_json(const nlohmann::ordered_json& value);

// A state file's record read field by field: each field (each tab, the window) that reads well
// is kept and any other takes its default, so one damaged value loses only itself. Window
// numbers with a fraction, which a scaled display can give, are rounded. `dropped` says what
// fell back and why ("invalid type: ..., expected i32 at `window.x`"), in file order; empty
// when nothing did. Throws StateFormatError only when `value` is no object at all.
struct StateReading {
  AppState state;
  std::vector<std::string> dropped;
};
StateReading app_state_from_file_json(const nlohmann::json& value);

// The pretty file form: two-space indentation, ": " after keys, "[]" for an empty array,
// no trailing newline. Throws StateFormatError for a string that is not valid UTF-8.
std::string serialize_app_state(const AppState& state);

// Shortest decimal text that reads back to `value`, whole values with ".0" (256.0, 1e300).
// `value` must be finite.
std::string format_state_number(double value);

}  // namespace orvo
