/*
 * Reads AppState from parsed JSON, strictly or leniently, and writes it back as text. Small
 * readers check one value each and throw StateFormatError, naming what was found, what was
 * expected and where. from_json lets the first such error end the reading, while lenient_from_json
 * runs the same readers inside keep_or_drop, so that a bad field costs only itself and its message
 * lands in `dropped`. serialize_app_state writes the fields in a fixed order and refuses text that
 * is not UTF-8 and numbers that are not finite.
 */
#include "state/app_state.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/json.h"
#include "support/utf8.h"

namespace orvo {
namespace {

// Described like the argument refusals: "invalid type: floating point `1.5`, expected i32".
template <typename J>
std::string describe(const J& v) {
  // Scalars are shown with their value, and dump() gives strings their quotes and escapes. Arrays
  // and objects are named by kind only, so a large one does not fill the message.
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.template get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
      // A file's number too large for a double reads as an infinity (state/partial_json.h).
      if (!std::isfinite(v.template get<double>())) return "a number out of range";
      return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + v.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For a value of the wrong JSON kind. A null theme gives "invalid type: null, expected a string at
// `theme`".
template <typename J>
[[noreturn]] void wrong_type(const std::string& where, const char* expected, const J& v) {
  throw StateFormatError("invalid type: " + describe(v) + ", expected " + expected + " at `" +
                         where + "`");
}

// For a value of an accepted kind that is out of range, such as a width of -5: "invalid value:
// integer `-5`, expected u32 at `window.width`".
template <typename J>
[[noreturn]] void wrong_value(const std::string& where, const char* expected, const J& v) {
  throw StateFormatError("invalid value: " + describe(v) + ", expected " + expected + " at `" +
                         where + "`");
}

// Returns nullptr only for an absent key; a key set to JSON null gives a pointer to that null.
// Callers depend on the difference: an absent theme keeps its default, a null one is refused. The
// pointer refers into `obj` and must not outlive it.
template <typename J>
const J* member(const J& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

template <typename J>
std::string read_string(const J& v, const std::string& where) {
  if (!v.is_string()) wrong_type(where, "a string", v);
  return v.template get<std::string>();
}

// Null is a proper value here and gives an empty optional, which write_optional_string writes as
// null again.
template <typename J>
std::optional<std::string> read_optional_string(const J& v, const std::string& where) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) wrong_type(where, "a string or null", v);
  return v.template get<std::string>();
}

template <typename J>
bool read_bool(const J& v, const std::string& where) {
  if (!v.is_boolean()) wrong_type(where, "a boolean", v);
  return v.template get<bool>();
}

template <typename J>
double read_number(const J& v, const std::string& where) {
  // Whole numbers pass too: 240 is read as 240.0.
  if (!v.is_number()) wrong_type(where, "a number", v);
  const double d = v.template get<double>();
  // A non-finite number could not be written back as JSON.
  if (!std::isfinite(d)) wrong_value(where, "a finite number", v);
  return d;
}

// How a window number is read: the command argument takes integers only; the file also takes
// a number with a fraction, rounded.
enum class Numbers { Integers, Rounded };

template <typename J>
std::int64_t read_integer(const J& v, const std::string& where, std::int64_t lo, std::int64_t hi,
                          const char* expected, Numbers numbers = Numbers::Integers) {
  if (numbers == Numbers::Rounded && v.is_number_float()) {
    // Rounding comes before the range check, with halves going away from zero: 1.5 becomes 2, -0.4
    // becomes 0 and passes as a width, and 4294967295.5 becomes 4294967296, which is refused.
    const double d = std::round(v.template get<double>());
    // The range is tested while the value is still a double, because casting one that does not fit
    // std::int64_t is undefined. The callers' 32-bit limits are exact as doubles.
    if (std::isfinite(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) {
      return static_cast<std::int64_t>(d);
    }
    wrong_value(where, expected, v);
  }
  // nlohmann counts unsigned numbers as integers too, so they are kept out here and handled next.
  // Its parser stores a whole number without a minus sign as unsigned.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto i = v.template get<std::int64_t>();
    if (i >= lo && i <= hi) return i;
  } else if (v.is_number_unsigned()) {
    // Compared as unsigned, so that a huge value is not turned negative by a cast. `lo` is not
    // tested here, so callers must pass 0 or less.
    const auto u = v.template get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(u);
  } else {
    wrong_type(where, expected, v);
  }
  // Whole numbers out of range from both branches end here, such as 3000000000 for window.x.
  wrong_value(where, expected, v);
}

// For keys that have no default: "missing field `path` at `open_tabs[0]`". A null passes and is
// left for the next reader to refuse.
template <typename J>
const J& require(const J& obj, const char* key, const std::string& where) {
  const J* v = member(obj, key);
  if (v == nullptr)
    throw StateFormatError(std::string("missing field `") + key + "` at `" + where + "`");
  return *v;
}

template <typename J>
PersistedTab read_tab(const J& v, const std::string& where) {
  if (!v.is_object()) wrong_type(where, "struct PersistedTab", v);
  PersistedTab tab;
  tab.path = read_string(require(v, "path", where), where + ".path");
  tab.name = read_string(require(v, "name", where), where + ".name");
  if (const J* p = member(v, "preview")) tab.preview = read_bool(*p, where + ".preview");
  return tab;
}

// The four numbers must all be present and in range, or the whole window is refused; only
// maximized may be absent. x and y may be negative. The casts lose nothing, because read_integer
// has checked the limits of the target type.
template <typename J>
WindowState read_window(const J& v, Numbers numbers = Numbers::Integers) {
  if (!v.is_object()) wrong_type("window", "struct WindowState", v);
  constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t u32_max = std::numeric_limits<std::uint32_t>::max();
  const char* i32 = "i32";
  const char* u32 = "u32";
  WindowState w;
  w.x = static_cast<std::int32_t>(
      read_integer(require(v, "x", "window"), "window.x", i32_min, i32_max, i32, numbers));
  w.y = static_cast<std::int32_t>(
      read_integer(require(v, "y", "window"), "window.y", i32_min, i32_max, i32, numbers));
  w.width = static_cast<std::uint32_t>(
      read_integer(require(v, "width", "window"), "window.width", 0, u32_max, u32, numbers));
  w.height = static_cast<std::uint32_t>(
      read_integer(require(v, "height", "window"), "window.height", 0, u32_max, u32, numbers));
  if (const J* m = member(v, "maximized")) w.maximized = read_bool(*m, "window.maximized");
  return w;
}

// All or nothing: the first failing field, in the order of this code and not of the JSON, throws
// and no state is returned. Absent fields keep the defaults of AppState, and unknown keys are
// ignored.
template <typename J>
AppState from_json(const J& v) {
  if (!v.is_object()) wrong_type("state", "struct AppState", v);
  AppState s;
  if (const J* p = member(v, "folder_path"))
    s.folder_path = read_optional_string(*p, "folder_path");
  if (const J* p = member(v, "open_tabs")) {
    if (!p->is_array()) wrong_type("open_tabs", "a sequence", *p);
    for (std::size_t i = 0; i < p->size(); ++i) {
      s.open_tabs.push_back(read_tab((*p)[i], "open_tabs[" + std::to_string(i) + "]"));
    }
  }
  if (const J* p = member(v, "active_tab_path")) {
    s.active_tab_path = read_optional_string(*p, "active_tab_path");
  }
  if (const J* p = member(v, "theme")) s.theme = read_string(*p, "theme");
  if (const J* p = member(v, "view_mode")) s.view_mode = read_string(*p, "view_mode");
  if (const J* p = member(v, "single_tab_mode"))
    s.single_tab_mode = read_bool(*p, "single_tab_mode");
  if (const J* p = member(v, "sidebar_width")) s.sidebar_width = read_number(*p, "sidebar_width");
  if (const J* p = member(v, "split_ratio")) s.split_ratio = read_number(*p, "split_ratio");
  if (const J* p = member(v, "export_background"))
    s.export_background = read_string(*p, "export_background");
  if (const J* p = member(v, "window")) {
    // Read with Numbers::Integers, the default, so a fraction such as 1.5 is refused here although
    // the lenient reading rounds it.
    if (!p->is_null()) s.window = read_window(*p);
  }
  return s;
}

// Reads one field with `read`; a failure leaves the default and is noted in `dropped`.
template <typename Read>
void keep_or_drop(std::vector<std::string>& dropped, Read&& read) {
  // A reader throws before its result is assigned, so a failed field stays untouched. What `read`
  // stored before a throw remains, which the tab and window cases below rely on. Other exceptions
  // are not caught.
  try {
    read();
  } catch (const StateFormatError& e) {
    dropped.emplace_back(e.what());
  }
}

StateReading lenient_from_json(const nlohmann::json& v) {
  using J = nlohmann::json;
  // Without an object there are no fields to keep, so even the lenient reading throws here.
  if (!v.is_object()) wrong_type("state", "struct AppState", v);
  StateReading r;
  AppState& s = r.state;
  std::vector<std::string>& dropped = r.dropped;
  // An absent key is neither read nor noted; only a value that is present and bad reaches
  // `dropped`.
  const auto field = [&](const char* key, auto&& read) {
    if (const J* p = member(v, key)) keep_or_drop(dropped, [&] { read(*p); });
  };
  field("folder_path", [&](const J& p) { s.folder_path = read_optional_string(p, "folder_path"); });
  field("open_tabs", [&](const J& p) {
    // A value that is not an array costs the whole list, but each element then has its own
    // keep_or_drop. If the second of three tabs is bad, the other two are kept in order and the
    // message names `open_tabs[1]`, its position in the file.
    if (!p.is_array()) wrong_type("open_tabs", "a sequence", p);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::string where = "open_tabs[" + std::to_string(i) + "]";
      keep_or_drop(dropped, [&] {
        // A tab is kept by its path and name; a bad preview flag loses only the flag.
        const J& tab = p[i];
        const J* preview = tab.is_object() ? member(tab, "preview") : nullptr;
        // An element that is not an object also comes this way, and read_tab refuses it.
        if (preview == nullptr || preview->is_boolean()) {
          s.open_tabs.push_back(read_tab(tab, where));
          return;
        }
        // A missing path or name throws before push_back, so the tab is dropped with that one
        // message and the flag goes unmentioned.
        s.open_tabs.push_back({read_string(require(tab, "path", where), where + ".path"),
                               read_string(require(tab, "name", where), where + ".name")});
        // This always throws, since preview is not a boolean here, and so puts the message in
        // `dropped`. It must come after push_back, or the tab would be lost with its flag.
        read_bool(*preview, where + ".preview");
      });
    }
  });
  field("active_tab_path",
        [&](const J& p) { s.active_tab_path = read_optional_string(p, "active_tab_path"); });
  field("theme", [&](const J& p) { s.theme = read_string(p, "theme"); });
  field("view_mode", [&](const J& p) { s.view_mode = read_string(p, "view_mode"); });
  field("single_tab_mode",
        [&](const J& p) { s.single_tab_mode = read_bool(p, "single_tab_mode"); });
  field("sidebar_width", [&](const J& p) { s.sidebar_width = read_number(p, "sidebar_width"); });
  field("split_ratio", [&](const J& p) { s.split_ratio = read_number(p, "split_ratio"); });
  field("export_background",
        [&](const J& p) { s.export_background = read_string(p, "export_background"); });
  field("window", [&](const J& p) {
    if (p.is_null()) return;
    // Like a tab's: a bad maximized flag loses only the flag.
    const J* maximized = p.is_object() ? member(p, "maximized") : nullptr;
    if (maximized == nullptr || maximized->is_boolean()) {
      s.window = read_window(p, Numbers::Rounded);
      return;
    }
    // read_window would throw on the bad flag and return nothing, so it gets a copy without that
    // key.
    J without = p;
    without.erase("maximized");
    s.window = read_window(without, Numbers::Rounded);
    // Throws once the window is stored, so position and size survive and only the flag is noted.
    read_bool(*maximized, "window.maximized");
  });
  return r;
}

// A string with bad bytes ends the serialization with an exception, since JSON text has to be
// valid UTF-8. Callers add no quotes of their own.
void write_string(std::string& out, const std::string& s) {
  if (!is_valid_utf8(s)) throw StateFormatError("string is not valid UTF-8");
  append_json_string(out, s);
}

void write_optional_string(std::string& out, const std::optional<std::string>& s) {
  if (s) {
    write_string(out, *s);
  } else {
    out += "null";
  }
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

AppState app_state_from_json(const nlohmann::json& value) { return from_json(value); }
AppState app_state_from_json(const nlohmann::ordered_json& value) { return from_json(value); }
// Throws StateFormatError only when `value` is not an object; other format errors are returned in
// `dropped`.
StateReading app_state_from_file_json(const nlohmann::json& value) {
  return lenient_from_json(value);
}

// `value` must be finite, because "inf" and "nan" have no exponent to split at;
// serialize_app_state checks this before the call.
std::string format_state_number(double value) {
  // Shortest round-trip digits and exponent, laid out like "256.0", "0.001", "1e300".
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  // Gathers the significant digits without sign or point: 256 arrives as "2.56e+02" and gives
  // digits "256" and exp 2, so point is 3.
  for (std::size_t k = i; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  const int exp = std::stoi(sci.substr(e + 1));
  const int len = static_cast<int>(digits.size());
  const int point = exp + 1;  // digits before the decimal point
  // Whole numbers: 256 needs no padding and gives "256.0", while 1e15 has one digit and point 16,
  // so 15 zeros follow. 1e16 has point 17 and takes the exponent form.
  if (point >= len && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - len), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    // The point falls inside the digits: 1.5 has digits "15" and point 1.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    // 0.001 has digits "1" and point -2, so two zeros go in between. 0.00001, with point -4, is
    // the last power of ten written this way.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.substr(0, 1);
    if (len > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    // to_string drops the plus sign and the padding that to_chars writes: "1e-06" becomes "1e-6".
    out += std::to_string(exp);
  }
  return out;
}

// Indents by two spaces and ends without a newline. Each key is written even when its value is
// null or empty, so equal states give equal text.
std::string serialize_app_state(const AppState& s) {
  std::string out = "{\n  \"folder_path\": ";
  write_optional_string(out, s.folder_path);
  out += ",\n  \"open_tabs\": ";
  if (s.open_tabs.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < s.open_tabs.size(); ++i) {
      const PersistedTab& t = s.open_tabs[i];
      out += "    {\n      \"path\": ";
      write_string(out, t.path);
      out += ",\n      \"name\": ";
      write_string(out, t.name);
      out += ",\n      \"preview\": ";
      out += bool_text(t.preview);
      out += "\n    }";
      out += i + 1 < s.open_tabs.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n  \"active_tab_path\": ";
  write_optional_string(out, s.active_tab_path);
  out += ",\n  \"theme\": ";
  write_string(out, s.theme);
  out += ",\n  \"view_mode\": ";
  write_string(out, s.view_mode);
  out += ",\n  \"single_tab_mode\": ";
  out += bool_text(s.single_tab_mode);
  for (const auto& [key, value] :
       {std::pair{"sidebar_width", s.sidebar_width}, std::pair{"split_ratio", s.split_ratio}}) {
    // JSON has no notation for infinity or NaN, and read_number would refuse them on the way back.
    if (!std::isfinite(value)) throw StateFormatError(std::string("`") + key + "` is not finite");
    out += ",\n  \"";
    out += key;
    out += "\": ";
    out += format_state_number(value);
  }
  out += ",\n  \"export_background\": ";
  write_string(out, s.export_background);
  out += ",\n  \"window\": ";
  // The numbers are written as plain integers, which the strict reading needs too; a null window
  // is skipped by both readings.
  if (s.window) {
    const WindowState& w = *s.window;
    out += "{\n    \"x\": " + std::to_string(w.x) + ",\n    \"y\": " + std::to_string(w.y) +
           ",\n    \"width\": " + std::to_string(w.width) +
           ",\n    \"height\": " + std::to_string(w.height) +
           ",\n    \"maximized\": " + bool_text(w.maximized) + "\n  }";
  } else {
    out += "null";
  }
  out += "\n}";
  return out;
}

}  // namespace orvo
