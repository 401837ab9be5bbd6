#include <string>
#include <string_view>

#include "orvo/render.h"
#include "render/svg_writer.h"

namespace orvo {

namespace render {

void appendEscaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* replacement;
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
