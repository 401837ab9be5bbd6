/*
 * Reads typed values out of a command's JSON arguments and throws a CommandError when one is
 * missing or has the wrong form. The typed getters fetch the value through required() and then
 * check its type; path() and text() build on string() and add checks on its content. JSON types
 * are not converted into each other, so the string "true" is no boolean. Args holds only a
 * reference to the JSON, which must outlive it.
 */
#include "commands/args.h"

#include <algorithm>

#include "support/path_text.h"

namespace orvo {

// Scalars show their value, containers only their kind: 300 gives integer `300`, an array just
// sequence.
std::string json_type_description(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

CommandError Args::invalid(const std::string& key, const std::string& reason) const {
  return CommandError("invalid args `" + key + "` for command `" + command_ + "`: " + reason);
}

const Json& Args::required(const char* key) const {
  // The object test comes first, so at() below runs only when the key is there. A key whose value
  // is null counts as present.
  if (!args_.is_object() || !args_.contains(key))
    throw invalid(key, "command " + command_ + " missing required key " + key);
  return args_.at(key);
}

// The reference points into the caller's JSON, not into a copy.
const Json& Args::value(const char* key) const { return required(key); }

std::string Args::string(const char* key) const {
  const Json& v = required(key);
  if (!v.is_string())
    throw invalid(key, "invalid type: " + json_type_description(v) + ", expected a string");
  return v.get<std::string>();
}

std::string Args::path(const char* key) const {
  std::string p = string(key);
  // Separators are unified before the checks, so `C:\a` is judged, and shown in a refusal, as
  // `C:/a`.
  std::replace(p.begin(), p.end(), '\\', '/');
  // The system would cut the path at a NUL and act on what comes before it; a relative path
  // would be taken from wherever the program happens to run.
  if (p.find('\0') != std::string::npos) throw invalid(key, "the path contains U+0000");
  if (!is_absolute_path(p)) throw invalid(key, "expected an absolute path, got " + Json(p).dump());
  return p;
}

std::string Args::text(const char* key) const {
  std::string t = string(key);
  if (t.find('\0') != std::string::npos) throw invalid(key, "the text contains U+0000");
  return t;
}

bool Args::boolean(const char* key) const {
  const Json& v = required(key);
  if (!v.is_boolean())
    throw invalid(key, "invalid type: " + json_type_description(v) + ", expected a boolean");
  return v.get<bool>();
}

std::vector<std::uint8_t> Args::bytes(const char* key) const {
  const Json& v = required(key);
  if (v.is_binary()) return v.get_binary();  // the window hands bytes over as they are
  if (!v.is_array())
    throw invalid(key, "invalid type: " + json_type_description(v) + ", expected a sequence");
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    // is_number_integer() covers signed and unsigned numbers. One above the int64 range turns
    // negative in get() and is refused like -1. So 255 is stored, 256 is an invalid value and 1.5
    // an invalid type.
    if (item.is_number_integer() && item.get<std::int64_t>() >= 0 &&
        item.get<std::int64_t>() <= 255) {
      out.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
    } else if (item.is_number_integer()) {
      throw invalid(key, "invalid value: integer `" + item.dump() + "`, expected u8");
    } else {
      throw invalid(key, "invalid type: " + json_type_description(item) + ", expected u8");
    }
  }
  return out;
}

}  // namespace orvo
