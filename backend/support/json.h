// The JSON type of the backend and the string escaper for results written as text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvo {

using Json = nlohmann::ordered_json;  // keeps keys in the order they are written

// Appends `text` (UTF-8) as a quoted, escaped JSON string.
void append_json_string(std::string& out, std::string_view text);

}  // namespace orvo
