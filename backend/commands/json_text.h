// Hand-written JSON text for the few results large enough that building a JSON tree costs
// more than the work behind them (a whole workspace tree).
#pragma once

#include <string>
#include <string_view>

namespace orvo {

// Appends `text` (UTF-8) as a quoted, escaped JSON string.
void append_json_string(std::string& out, std::string_view text);

}  // namespace orvo
