// The .c4 parser. The format's statement patterns are JavaScript regular
// expressions; the matchers below reproduce their semantics by hand (\s = Unicode
// white space, \w = ASCII word characters, `.` stops at line terminators, greedy
// backtracking resolved per pattern) because parsing runs on every keystroke and
// should allocate nothing beyond the model's own strings.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvo/parser.h"
#include "text/unicode.h"

namespace orvo {

namespace {

using std::string_view;
constexpr auto npos = string_view::npos;

bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Index just past the run of white space starting at `i`.
std::size_t skipSpace(string_view s, std::size_t i) {
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b != ' ' && (b < 0x09 || b > 0x0D)) return i;
      ++i;
      continue;
    }
    std::size_t next = i;
    if (!text::is_js_space(text::next_code_point(s, next))) return i;
    i = next;
  }
  return i;
}

// Index just past the run of \w characters starting at `i`.
std::size_t skipWord(string_view s, std::size_t i) {
  while (i < s.size() && isWordByte(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

bool isSpaceAt(string_view s, std::size_t i) { return i < s.size() && skipSpace(s, i) > i; }

// Whether `.` fails somewhere in the text (\r, U+2028 or U+2029; \n never reaches here).
bool hasLineTerminator(string_view s) {
  if (s.find('\r') != npos) return true;
  // U+2028 and U+2029 are E2 80 A8 / E2 80 A9; E2 is never a continuation byte.
  for (std::size_t i = s.find('\xE2'); i != npos; i = s.find('\xE2', i + 1)) {
    if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8)
      return true;
  }
  return false;
}

bool hasSpace(string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t next = i;
    if (text::is_js_space(text::next_code_point(s, next))) return true;
    i = next;
  }
  return false;
}

bool isElementType(string_view w) { return elementTypeFromWord(w).has_value(); }

// Matches `^keyword\s+` and returns the index after the white space, or npos.
std::size_t afterKeyword(string_view s, string_view keyword) {
  if (s.size() <= keyword.size() || s.substr(0, keyword.size()) != keyword) return npos;
  const std::size_t i = skipSpace(s, keyword.size());
  return i == keyword.size() ? npos : i;
}

// Quoted fields: the text between a double quote and the next one, taken left to
// right without overlap; a last unpaired quote is ignored.
struct Fields {
  string_view field[3];
  int count = 0;  // total number of fields, may exceed 3
};

Fields quotedFields(string_view s) {
  Fields f;
  std::size_t i = 0;
  while (true) {
    const std::size_t open = s.find('"', i);
    if (open == npos) break;
    const std::size_t close = s.find('"', open + 1);
    if (close == npos) break;
    if (f.count < 3) f.field[f.count] = s.substr(open + 1, close - open - 1);
    ++f.count;
    i = close + 1;
  }
  return f;
}

// /\basync\b/i on the text with every quoted field replaced by a space. The
// replacement space is a word boundary, so each unquoted piece is searched alone.
bool hasAsyncWord(string_view s) {
  const auto inPiece = [](string_view piece) {
    static constexpr char kWord[] = "async";
    for (std::size_t p = 0; p + 5 <= piece.size(); ++p) {
      std::size_t k = 0;
      while (k < 5 && (static_cast<unsigned char>(piece[p + k]) | 0x20) == kWord[k]) ++k;
      if (k < 5) continue;
      if (p > 0 && isWordByte(static_cast<unsigned char>(piece[p - 1]))) continue;
      if (p + 5 < piece.size() && isWordByte(static_cast<unsigned char>(piece[p + 5]))) continue;
      return true;
    }
    return false;
  };
  std::size_t i = 0;
  while (true) {
    const std::size_t open = s.find('"', i);
    const std::size_t close = open == npos ? npos : s.find('"', open + 1);
    if (close == npos) return inPiece(s.substr(i));
    if (inPiece(s.substr(i, open - i))) return true;
    i = close + 1;
  }
}

class Parser {
 public:
  Parser(DiagramModel& model, SourceOutline* outline) : m_(model), outline_(outline) {}

  void run(string_view source) {
    base_ = source.data();
    int lineNo = 0;
    std::size_t pos = 0;
    while (true) {
      if (outline_) outline_->lineStarts.push_back(static_cast<std::uint32_t>(pos));
      const std::size_t nl = source.find('\n', pos);
      string_view line = source.substr(pos, nl == npos ? npos : nl - pos);
      ++lineNo;
      // A CR directly before the LF belongs to the break; a lone CR stays in the line.
      if (nl != npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      parseLine(line, lineNo);
      if (nl == npos) break;
      pos = nl + 1;
    }
    if (!stack_.empty()) {
      std::string ids;
      for (const auto& id : stack_) {
        if (!ids.empty()) ids += ", ";
        ids += id;
      }
      line_ = lineNo;
      column_ = 1;
      warn(DiagnosticCode::UnclosedBoundary, "unclosed boundary(ies): " + ids);
    }
  }

 private:
  void parseLine(string_view raw, int lineNo) {
    // Comment removal: a # outside double quotes ends the content.
    bool inQuotes = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '"') {
        inQuotes = !inQuotes;
      } else if (raw[i] == '#' && !inQuotes) {
        raw = raw.substr(0, i);
        break;
      }
    }
    const string_view s = text::trim_js_space(raw);
    if (s.empty()) return;
    std::size_t lead = 0;
    while (lead < raw.size() && (raw[lead] == ' ' || raw[lead] == '\t')) ++lead;
    line_ = lineNo;
    column_ = static_cast<int>(lead) + 1;
    if (outline_) {
      StatementSpans& st = outline_->statements.emplace_back();
      st.line = lineNo;
      st.text = spanOf(s);
      st.word = spanOf(s.substr(0, skipWord(s, 0)));
    }

    if (s == "}") {
      note(StatementKind::Close);
      return closeBoundary();
    }
    if (tryTitle(s) || tryDirection(s) || tryScale(s) || tryDrilldown(s) || tryRelationship(s) ||
        tryElement(s))
      return;
    std::string message = "unrecognized line: ";
    message += s;
    warn(DiagnosticCode::UnrecognizedLine, std::move(message));
  }

  void closeBoundary() {
    if (stack_.empty()) return warn(DiagnosticCode::StrayBrace, "stray '}' with no open boundary");
    stack_.pop_back();
  }

  // ^title\s+(.+)$
  bool tryTitle(string_view s) {
    const std::size_t i = afterKeyword(s, "title");
    if (i == npos || i >= s.size()) return false;
    const string_view rest = s.substr(i);
    if (hasLineTerminator(rest)) return false;
    m_.title.assign(rest);
    note(StatementKind::Title);
    return true;
  }

  // ^direction\s+(\w+)$
  bool tryDirection(string_view s) {
    const std::size_t i = afterKeyword(s, "direction");
    if (i == npos || i >= s.size() || skipWord(s, i) != s.size()) return false;
    const string_view word = s.substr(i);
    note(StatementKind::Direction, {}, word);
    std::string upper(word);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (const auto direction = directionFromWord(upper)) {
      m_.direction = *direction;
    } else {
      std::string message = "unknown direction \"";
      message += word;
      message += "\"; expected one of LR, TB, RL, BT";
      error(DiagnosticCode::UnknownDirection, std::move(message));
    }
    return true;
  }

  // ^scale\s+(\d+(?:\.\d+)?%)$
  bool tryScale(string_view s) {
    const std::size_t start = afterKeyword(s, "scale");
    if (start == npos) return false;
    const auto digits = [&](std::size_t i) {
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
      return i;
    };
    std::size_t i = digits(start);
    if (i == start) return false;
    if (i < s.size() && s[i] == '.') {
      const std::size_t frac = digits(i + 1);
      if (frac > i + 1) i = frac;
    }
    if (i + 1 != s.size() || s[i] != '%') return false;
    m_.scale.emplace(s.substr(start));
    note(StatementKind::Scale);
    return true;
  }

  // ^drilldown\s+(\w+)\s*->\s*(\S+)\s*$
  bool tryDrilldown(string_view s) {
    const std::size_t idStart = afterKeyword(s, "drilldown");
    if (idStart == npos) return false;
    const std::size_t idEnd = skipWord(s, idStart);
    if (idEnd == idStart) return false;
    std::size_t i = skipSpace(s, idEnd);
    if (s.substr(i, 2) != "->") return false;
    i = skipSpace(s, i + 2);
    // The line is trimmed, so the target runs to its end and must hold no white space.
    if (i >= s.size()) return false;
    const string_view target = s.substr(i);
    if (hasSpace(target)) return false;
    const string_view id = s.substr(idStart, idEnd - idStart);
    note(StatementKind::Drilldown, id, target);
    const auto [it, added] = drilldownIndex_.try_emplace(id, m_.drilldowns.size());
    if (added)
      m_.drilldowns.emplace_back(std::string(id), std::string(target));
    else
      m_.drilldowns[it->second].second.assign(target);
    return true;
  }

  // ^(\w+)\s*->\s*(\w+)\s+(.+)$ with a first word that is not an element type.
  bool tryRelationship(string_view s) {
    const std::size_t fromEnd = skipWord(s, 0);
    if (fromEnd == 0) return false;
    std::size_t i = skipSpace(s, fromEnd);
    if (s.substr(i, 2) != "->") return false;
    const std::size_t toStart = skipSpace(s, i + 2);
    const std::size_t toEnd = skipWord(s, toStart);
    if (toEnd == toStart || !isSpaceAt(s, toEnd)) return false;
    const std::size_t restStart = skipSpace(s, toEnd);
    if (restStart >= s.size()) return false;
    const string_view rest = s.substr(restStart);
    if (hasLineTerminator(rest)) return false;
    const string_view from = s.substr(0, fromEnd);
    if (isElementType(from)) return false;
    const string_view to = s.substr(toStart, toEnd - toStart);
    note(StatementKind::Relationship, from, to);

    const Fields f = quotedFields(rest);
    if (f.count == 0) {
      std::string message = "relationship \"";
      message += from;
      message += " -> ";
      message += to;
      message += "\" missing quoted label";
      error(DiagnosticCode::MissingLabel, std::move(message));
      return true;
    }
    DiagramRelationship& r = m_.relationships.emplace_back();
    r.from.assign(from);
    r.to.assign(to);
    r.label.assign(f.field[0]);
    if (f.count > 1) r.technology.assign(f.field[1]);
    r.style = hasAsyncWord(rest) ? RelationshipStyle::Dashed : RelationshipStyle::Solid;
    r.line = line_;
    return true;
  }

  // ^(\w+)\s+(\w+)\s+(".*")\s*(\{)?\s*$ with an element type as first word.
  bool tryElement(string_view s) {
    const std::size_t typeEnd = skipWord(s, 0);
    if (typeEnd == 0 || !isSpaceAt(s, typeEnd)) return false;
    const std::size_t idStart = skipSpace(s, typeEnd);
    const std::size_t idEnd = skipWord(s, idStart);
    if (idEnd == idStart || !isSpaceAt(s, idEnd)) return false;
    const std::size_t open = skipSpace(s, idEnd);
    if (open >= s.size() || s[open] != '"') return false;
    // Greedy `.*` backs off to the last quote of the line; the span between may
    // not cross a line terminator, while the tail is white space and one `{`.
    const std::size_t close = s.rfind('"');
    if (close == open) return false;
    const string_view span = s.substr(open, close - open + 1);
    if (hasLineTerminator(span)) return false;
    std::size_t tail = skipSpace(s, close + 1);
    bool opensScope = false;
    if (tail < s.size() && s[tail] == '{') {
      opensScope = true;
      tail = skipSpace(s, tail + 1);
    }
    if (tail != s.size()) return false;
    const string_view type = s.substr(0, typeEnd);
    const std::optional<ElementType> elementType = elementTypeFromWord(type);
    if (!elementType) return false;

    const string_view id = s.substr(idStart, idEnd - idStart);
    note(StatementKind::Element, id, {}, opensScope);
    const Fields f = quotedFields(span);
    DiagramElement element;
    element.id.assign(id);
    element.type = *elementType;
    element.name.assign(f.field[0]);
    if (f.count > 1) element.technology.assign(f.field[1]);
    if (f.count > 2) element.description.assign(f.field[2]);
    if (!stack_.empty()) element.parent = stack_.back();
    element.isBoundary = *elementType == ElementType::Boundary;
    element.line = line_;

    const auto [it, added] = m_.elementIndex.try_emplace(element.id, m_.elements.size());
    if (added) {
      m_.elements.push_back(std::move(element));
    } else {
      std::string message = "element id \"";
      message += id;
      message += "\" redefined";
      warn(DiagnosticCode::DuplicateElement, std::move(message));
      m_.elements[it->second] = std::move(element);
    }

    if (opensScope) {
      if (*elementType == ElementType::Boundary) {
        stack_.emplace_back(id);
      } else {
        std::string message = "'{' opens a nested scope only on 'boundary'; got '";
        message += type;
        message += "'";
        warn(DiagnosticCode::ScopeOnNonBoundary, std::move(message));
      }
    }
    return true;
  }

  void warn(DiagnosticCode code, std::string message) {
    add(Severity::Warning, code, std::move(message));
  }
  void error(DiagnosticCode code, std::string message) {
    add(Severity::Error, code, std::move(message));
  }
  void add(Severity severity, DiagnosticCode code, std::string message) {
    m_.diagnostics.push_back(Diagnostic{severity, line_, column_, std::move(message), code});
  }

  // Outline: the kind and parts of the line's statement, once it is recognised.
  void note(StatementKind kind, string_view id = {}, string_view target = {},
            bool opensScope = false) {
    if (!outline_) return;
    StatementSpans& st = outline_->statements.back();
    st.kind = kind;
    st.id = spanOf(id);
    st.target = spanOf(target);
    st.opensScope = opensScope;
  }
  SourceSpan spanOf(string_view part) const {
    if (part.data() == nullptr) return {};
    const auto begin = static_cast<std::uint32_t>(part.data() - base_);
    return {begin, begin + static_cast<std::uint32_t>(part.size())};
  }

  DiagramModel& m_;
  SourceOutline* outline_ = nullptr;
  const char* base_ = nullptr;
  std::vector<std::string> stack_;  // ids of open boundaries, innermost last
  // Drilldown position by id; the keys view the source text, which outlives the parse.
  std::unordered_map<string_view, std::size_t> drilldownIndex_;
  int line_ = 0;
  int column_ = 1;
};

}  // namespace

DiagramModel parseDiagram(std::string_view source) {
  DiagramModel model;
  Parser(model, nullptr).run(source);
  return model;
}

DiagramModel parseDiagram(std::string_view source, SourceOutline& outline) {
  outline.statements.clear();
  outline.lineStarts.clear();
  DiagramModel model;
  Parser(model, &outline).run(source);
  return model;
}

}  // namespace orvo
