// Appends SVG markup to one growing string; the renderer runs on every keystroke, so
// nothing here builds temporary strings.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "render/number_format.h"

namespace orvo::render {

void appendEscaped(std::string& out, std::string_view text);

class SvgWriter {
 public:
  explicit SvgWriter(std::string& out) : out_(out) {}

  SvgWriter& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  SvgWriter& number(double v) {
    appendNumber(out_, v);
    return *this;
  }
  SvgWriter& fixed1(double v) {
    appendFixed1(out_, v);
    return *this;
  }
  SvgWriter& escaped(std::string_view s) {
    appendEscaped(out_, s);
    return *this;
  }
  // ` name="value"` with a literal value.
  SvgWriter& attr(std::string_view name, std::string_view value) {
    open(name);
    out_ += value;
    out_ += '"';
    return *this;
  }
  // ` name="number"`.
  SvgWriter& attr(std::string_view name, double value) {
    open(name);
    appendNumber(out_, value);
    out_ += '"';
    return *this;
  }
  // ` name="escaped text"`.
  SvgWriter& attrText(std::string_view name, std::string_view value) {
    open(name);
    appendEscaped(out_, value);
    out_ += '"';
    return *this;
  }

 private:
  // One append for the usual short names.
  void open(std::string_view name) {
    char buf[kShortName + 3];
    if (name.size() > kShortName) {
      out_ += ' ';
      out_ += name;
      out_ += "=\"";
      return;
    }
    buf[0] = ' ';
    std::memcpy(buf + 1, name.data(), name.size());
    buf[name.size() + 1] = '=';
    buf[name.size() + 2] = '"';
    out_.append(buf, name.size() + 3);
  }
  static constexpr std::size_t kShortName = 29;
  std::string& out_;
};

}  // namespace orvo::render
