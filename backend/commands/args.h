// Typed reading of a command's JSON arguments. Every getter refuses with
// "invalid args `{key}` for command `{command}`: {reason}" before the command acts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.h"

namespace orvo {

class Args {
 public:
  Args(const Json& args, std::string command) : args_(args), command_(std::move(command)) {}

  std::string string(const char* key) const;
  // A string that is handed to the system, which would cut it at a NUL: U+0000 is refused.
  std::string text(const char* key) const;
  // An absolute path; "\" is accepted as a separator and turned into "/". A relative path and
  // one containing U+0000 are refused.
  std::string path(const char* key) const;
  bool boolean(const char* key) const;
  std::vector<std::uint8_t> bytes(const char* key) const;  // array of integers 0..255, or binary
  const Json& value(const char* key) const;                // any JSON value, present

  // The refusal text for `key` with a reason, for callers that validate further.
  CommandError invalid(const std::string& key, const std::string& reason) const;

 private:
  const Json& required(const char* key) const;

  const Json& args_;
  std::string command_;
};

// "a string", "an integer", ... as used in refusal reasons.
std::string json_type_description(const Json& value);

}  // namespace orvo
