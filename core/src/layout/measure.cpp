// Element box sizes from fixed character-width estimates; no font metrics, so the
// result is the same natively and in the browser.
#include <algorithm>

#include "orvo/layout.h"
#include "text/unicode.h"

namespace orvo {

namespace {

constexpr std::size_t kWrapWidth = 26;

// Splits at every run of white space; a run at the very start or end yields an
// empty word there (as JavaScript's split(/\s+/) does).
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t wordStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (!text::is_js_space(text::next_code_point(text, pos))) continue;
    words.push_back(text.substr(wordStart, at - wordStart));
    while (pos < text.size()) {
      std::size_t next = pos;
      if (!text::is_js_space(text::next_code_point(text, next))) break;
      pos = next;
    }
    wordStart = pos;
  }
  words.push_back(text.substr(wordStart));
  return words;
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, std::size_t maxLength) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::string current;
  std::size_t currentLength = 0;
  for (std::string_view word : splitWords(text)) {
    const std::size_t wordLength = text::utf16_length(word);
    if (current.empty()) {
      current.assign(word);
      currentLength = wordLength;
    } else if (currentLength + 1 + wordLength <= maxLength) {
      current += ' ';
      current.append(word);
      currentLength += 1 + wordLength;
    } else {
      lines.push_back(std::move(current));
      current.assign(word);
      currentLength = wordLength;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

ElementMeasure measureElement(const DiagramElement& element) {
  ElementMeasure m;
  m.nameLines = wrapText(element.name, kWrapWidth);
  if (!element.technology.empty())
    m.techLines = wrapText("[" + element.technology + "]", kWrapWidth);
  if (!element.description.empty()) m.descLines = wrapText(element.description, kWrapWidth);

  std::size_t longest = 18;
  for (const auto* lines : {&m.nameLines, &m.techLines, &m.descLines})
    for (const auto& line : *lines) longest = std::max(longest, text::utf16_length(line));
  m.width = std::max(200.0, std::min(260.0, static_cast<double>(longest) * 7 + 30));

  double h = 18 + 18 * static_cast<double>(m.nameLines.size());
  if (!m.techLines.empty()) h += 4 + 14 * static_cast<double>(m.techLines.size());
  if (!m.descLines.empty()) h += 6 + 14 * static_cast<double>(m.descLines.size());
  h += 14;
  if (element.type == "person") h += 35;
  if (element.type == "database") h += 18;
  m.height = std::max(70.0, h);
  return m;
}

}  // namespace orvo
