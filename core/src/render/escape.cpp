#include <string>
#include <string_view>

#include "orvo/render.h"
#include "render/svg_writer.h"

namespace orvo {

namespace render {

// Control characters other than tab, line feed and carriage return, and the
// noncharacters U+FFFE and U+FFFF, cannot appear in an XML document at all (not even
// as character references). They are written as their visible stand-ins: U+2401 to
// U+241F (the control pictures) and U+FFFD, so the document stays well-formed.
void appendEscaped(std::string& out, std::string_view text) {
  char picture[4] = "\xE2\x90\x80";  // U+2400; the last byte picks the character
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* replacement;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      picture[2] = static_cast<char>(0x80 + byte);
      replacement = picture;
    } else if (byte == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      out.append(text.data() + start, i - start);
      out += "\xEF\xBF\xBD";
      i += 2;
      start = i + 1;
      continue;
    } else {
      switch (text[i]) {
        case '&':
          replacement = "&amp;";
          break;
        case '<':
          replacement = "&lt;";
          break;
        case '>':
          replacement = "&gt;";
          break;
        case '"':
          replacement = "&quot;";
          break;
        default:
          continue;
      }
    }
    out.append(text.data() + start, i - start);
    out += replacement;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

}  // namespace render

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  render::appendEscaped(out, text);
  return out;
}

}  // namespace orvo
