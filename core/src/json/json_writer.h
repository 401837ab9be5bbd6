// A small JSON writer for the core's outputs (the model, the language analysis).
#pragma once

#include <string>
#include <string_view>

#include "text/unicode.h"

namespace orvo::json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void raw(std::string_view s) { out_.append(s); }

  void string(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t run = 0;  // start of the pending run of bytes copied as they are
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
        ++i;
        continue;
      }
      if (b >= 0x80) {
        std::size_t next = i;
        const char32_t cp = text::next_code_point(s, next);
        // A well-formed U+FFFD takes three bytes; a one-byte step means a bad byte.
        if (cp != 0xFFFD || next - i == 3) {
          i = next;
          continue;
        }
        out_.append(s, run, i - run);
        out_ += "\xEF\xBF\xBD";
        i = run = next;
        continue;
      }
      out_.append(s, run, i - run);
      if (b == '"' || b == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(b);
      } else {
        out_ += "\\u00";
        out_ += kHex[b >> 4];
        out_ += kHex[b & 0xF];
      }
      run = ++i;
    }
    out_.append(s, run, s.size() - run);
    out_ += '"';
  }

  void key(std::string_view k) {
    string(k);
    out_ += ':';
  }

  void integer(long long v) { out_ += std::to_string(v); }
  void boolean(bool v) { out_ += v ? "true" : "false"; }

 private:
  std::string& out_;
};

}  // namespace orvo::json
