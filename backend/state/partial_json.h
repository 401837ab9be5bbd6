// Reading what a damaged JSON text still holds: a file cut short by a crash or a full disk,
// garbage after the value, a number too large for a double.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

struct PartialJson {
  // What was read completely before the damage; none when not even the outermost value was.
  // An array open at the damage keeps its complete entries; the outermost object keeps its
  // complete members; any other object open at the damage (a half-written record) is left
  // out, and so is a number that runs into the end of the text (it may have lost digits).
  std::optional<nlohmann::json> value;
  // The parser's message where reading stopped; empty when the whole text is sound JSON.
  std::string damage;
  // When damaged: the outermost object's members that were kept, in file order; an array cut
  // short says how many entries it kept ("open_tabs (2 complete entries)").
  std::vector<std::string> kept;
};

// A number beyond the range of a double reads as an infinity of its sign, so the reader can
// refuse that value alone; it is no damage to the text. Invalid UTF-8 is damage where it
// starts. A UTF-8 byte order mark at the start is skipped.
PartialJson read_partial_json(std::string_view text);

}  // namespace orvo
