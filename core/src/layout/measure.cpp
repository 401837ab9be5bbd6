// Element box sizes from fixed character-width estimates; no font metrics, so the
// result is the same natively and in the browser.
#include <algorithm>

#include "orvo/layout.h"
#include "orvo/metrics.h"
#include "text/unicode.h"

namespace orvo {

namespace m = metrics;

namespace {

// Splits at every run of white space; a run at the very start or end yields an
// empty word there (as JavaScript's split(/\s+/) does).
std::vector<std::string_view> splitWords(std::string_view text) {
  // The words are views into text, so they are valid only as long as it is.
  std::vector<std::string_view> words;
  std::size_t wordStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (!text::is_js_space(text::next_code_point(text, pos))) continue;
    words.push_back(text.substr(wordStart, at - wordStart));
    while (pos < text.size()) {
      // Looks ahead on a copy, so that the first character of the next word is not consumed.
      std::size_t next = pos;
      if (!text::is_js_space(text::next_code_point(text, next))) break;
      pos = next;
    }
    wordStart = pos;
  }
  // Added even when empty, so the result has at least one word.
  words.push_back(text.substr(wordStart));
  return words;
}

}  // namespace

// Fills lines greedily, counting UTF-16 units. With a limit of 10, "hello big world" gives "hello
// big" (5 + 1 + 3 = 9) and then "world", as 9 + 1 + 5 is too long. A word longer than the limit is
// not cut but gets a line of its own.
std::vector<std::string> wrapText(std::string_view text, std::size_t maxLength) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::string current;
  std::size_t currentLength = 0;
  for (std::string_view word : splitWords(text)) {
    const std::size_t wordLength = text::utf16_length(word);
    // Also true after an empty first word, so leading white space adds no blank to the line.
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
  // Text of white space alone ends here with nothing collected and yields no lines.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// Wraps the texts first, then derives the box from the lines; the lines are kept in the result
// along with the size.
ElementMeasure measureElement(const DiagramElement& element) {
  ElementMeasure r;
  r.nameLines = wrapText(element.name, m::kWrapWidth);
  if (!element.technology.empty())
    r.techLines = wrapText("[" + element.technology + "]", m::kWrapWidth);
  if (!element.description.empty()) r.descLines = wrapText(element.description, m::kWrapWidth);

  std::size_t longest = m::kMinLineChars;
  for (const auto* lines : {&r.nameLines, &r.techLines, &r.descLines})
    for (const auto& line : *lines) longest = std::max(longest, text::utf16_length(line));
  // The longest line sets the width within the two limits. An uncut long word can ask for more
  // than the maximum, and the box then stays at the maximum.
  r.width = std::max(
      m::kBoxMinWidth,
      std::min(m::kBoxMaxWidth, static_cast<double>(longest) * m::kCharWidth + m::kBoxTextPadding));

  double h = m::kMeasureTop + m::kMeasureNameLine * static_cast<double>(r.nameLines.size());
  // Tests the wrapped lines and not the text, so the gap is added only where there are lines below
  // it.
  if (!r.techLines.empty())
    h += m::kMeasureTechGap + m::kMeasureTechLine * static_cast<double>(r.techLines.size());
  if (!r.descLines.empty())
    h += m::kMeasureDescGap + m::kMeasureDescLine * static_cast<double>(r.descLines.size());
  h += m::kMeasureBottom;
  if (element.type == ElementType::Person) h += m::kMeasurePersonExtra;
  if (element.type == ElementType::Database) h += m::kMeasureDatabaseExtra;
  r.height = std::max(m::kBoxMinHeight, h);
  return r;
}

namespace {

// Label lines: a label that fits stays one line; a longer one wraps at word
// breaks like element texts, and a word still longer than
// a line is cut into pieces of a line's length (at code points), so no line runs
// past the box.
std::vector<std::string> wrapLabelLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  // A label that fits stays one line exactly as written.
  if (text::utf16_length(text) <= m::kLabelWrapChars) {
    lines.emplace_back(text);
    return lines;
  }
  for (std::string& line : wrapText(text, m::kLabelWrapChars)) {
    if (text::utf16_length(line) <= m::kLabelWrapChars) {
      lines.push_back(std::move(line));
      continue;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
      std::size_t end = 0, units = 0;
      while (end < rest.size()) {
        std::size_t next = end;
        const char32_t c = text::next_code_point(rest, next);
        const std::size_t width = c > 0xFFFF ? 2 : 1;
        if (units + width > m::kLabelWrapChars && units > 0) break;
        units += width;
        end = next;
      }
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end);
    }
  }
  return lines;
}

}  // namespace

LabelMeasure measureLabel(std::string_view label, std::string_view technology) {
  LabelMeasure r;
  r.labelLines = wrapLabelLines(label);
  if (!technology.empty()) {
    std::string bracketed;
    bracketed.reserve(technology.size() + 2);
    bracketed.append("[").append(technology).append("]");
    r.techLines = wrapLabelLines(bracketed);
  }
  std::size_t longest = 0;
  for (const auto* lines : {&r.labelLines, &r.techLines})
    for (const auto& line : *lines) longest = std::max(longest, text::utf16_length(line));
  r.width = std::min(m::kLabelMaxWidth,
                     static_cast<double>(longest) * m::kLabelCharWidth + m::kLabelPadding);
  const auto extra = [](std::size_t count) {
    return count > 1 ? static_cast<double>(count - 1) : 0.0;
  };
  if (r.techLines.empty()) {
    r.height = m::kLabelHeightReserved + m::kLabelLineStep * extra(r.labelLines.size());
  } else {
    // A technology without a label still keeps the label's line.
    r.height = m::kLabelHeightWithTech + m::kLabelLineStep * extra(r.labelLines.size()) +
               m::kLabelTechLineStep * extra(r.techLines.size());
  }
  return r;
}

double labelBoxWidth(std::string_view label, std::string_view technology) {
  return measureLabel(label, technology).width;
}

}  // namespace orvo
