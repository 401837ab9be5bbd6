// Mermaid and PlantUML C4 diagrams read into a model, one line at a time: one `tryX` per kind
// of line, as the .c4 parser does. What has no counterpart in a .c4 diagram is skipped with a
// note naming its line; what is taken but changed (an external person, an alias that is no
// .c4 id) gets a note too. Lines "orvo: STATEMENT" in comments, which the export writes for
// what the other language cannot show, are read back as .c4 statements at the end.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "interchange/c4_macros.h"
#include "orvo/interchange.h"
#include "orvo/parser.h"

namespace orvo {

namespace {

using interchange::MacroFields;
using std::string_view;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

string_view trim(string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The arguments of a macro call: positional ones in order, named ones ($name=value) by name.
struct MacroArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> named;
  bool quoteInside = false;  // a value held a double quote, which a .c4 field cannot
};

// The arguments a macro takes by position, named as in both languages' C4 libraries.
// Others are read only when given by name ($techn on a person).
constexpr string_view kDescriptionArgs[] = {"alias", "label", "descr", "sprite",
                                            "tags",  "link",  "type",  "baseShape"};
constexpr string_view kTechnologyArgs[] = {"alias",  "label", "techn", "descr",
                                           "sprite", "tags",  "link",  "baseShape"};
constexpr string_view kBoundaryArgs[] = {"alias", "label", "type", "tags", "link", "descr"};
// Enterprise_Boundary, System_Boundary, Container_Boundary: no type.
constexpr string_view kNamedBoundaryArgs[] = {"alias", "label", "tags", "link", "descr"};
constexpr string_view kRelArgs[] = {"from",  "to",     "label", "techn",
                                    "descr", "sprite", "tags",  "link"};

// Reads a call's arguments by role and names, after, every one that no read took: a .c4
// diagram has no sprites, tags or links, and an argument is never dropped without a word.
class ArgReader {
 public:
  ArgReader(const MacroArgs& args, std::span<const string_view> roles)
      : args_(args),
        roles_(roles),
        positionalRead_(args.positional.size()),
        namedRead_(args.named.size()) {}

  // The named value, else the positional one at the role's place, else "".
  std::string get(string_view role) {
    for (std::size_t i = 0; i < args_.named.size(); ++i)
      if (args_.named[i].first == role) {
        namedRead_[i] = true;
        return args_.named[i].second;
      }
    for (std::size_t i = 0; i < roles_.size() && i < args_.positional.size(); ++i)
      if (roles_[i] == role) {
        positionalRead_[i] = true;
        return args_.positional[i];
      }
    return {};
  }

  // What no get() took, one message each, in the order written (positional, then named).
  std::vector<std::string> leftOut(string_view macro) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args_.positional.size(); ++i) {
      const std::string& value = args_.positional[i];
      if (positionalRead_[i] || value.empty()) continue;
      std::string message = "\"" + value + "\" (";
      if (i < roles_.size()) message.append("$").append(roles_[i]).append(", ");
      message.append("argument ").append(std::to_string(i + 1)).append(" of ").append(macro);
      if (i >= roles_.size()) message.append(", more than it takes");
      out.push_back(message.append(") is left out"));
    }
    for (std::size_t i = 0; i < args_.named.size(); ++i) {
      const auto& [name, value] = args_.named[i];
      if (!namedRead_[i] && !value.empty())
        out.push_back("$" + name + "=\"" + value + "\" is left out");
    }
    return out;
  }

 private:
  const MacroArgs& args_;
  std::span<const string_view> roles_;
  std::vector<bool> positionalRead_;
  std::vector<bool> namedRead_;
};

std::string unquote(string_view v, bool& quoteInside) {
  v = trim(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out(v);
  for (char& c : out) {
    if (c == '"') {
      c = '\'';
      quoteInside = true;
    }
  }
  return out;
}

MacroArgs splitArgs(string_view text) {
  MacroArgs args;
  std::vector<string_view> parts;
  bool inQuotes = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inQuotes = !inQuotes;
    if (text[i] == ',' && !inQuotes) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  if (parts.size() == 1 && trim(parts[0]).empty()) return args;
  for (string_view part : parts) {
    part = trim(part);
    const std::size_t eq = part.find('=');
    if (!part.empty() && part[0] == '$' && eq != string_view::npos) {
      args.named.emplace_back(std::string(trim(part.substr(1, eq - 1))),
                              unquote(part.substr(eq + 1), args.quoteInside));
    } else {
      args.positional.push_back(unquote(part, args.quoteInside));
    }
  }
  return args;
}

// `Name(args)` with an optional `{` after it.
struct MacroCall {
  string_view name;
  MacroArgs args;
  bool opensBlock = false;
};

std::optional<MacroCall> macroCall(string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isWordChar(s[i])) ++i;
  if (i == 0) return std::nullopt;
  const string_view name = s.substr(0, i);
  while (i < s.size() && isSpace(s[i])) ++i;
  if (i == s.size() || s[i] != '(') return std::nullopt;
  string_view rest = s.substr(i + 1);
  bool opensBlock = false;
  if (!rest.empty() && rest.back() == '{') {
    opensBlock = true;
    rest = trim(rest.substr(0, rest.size() - 1));
  }
  if (rest.empty() || rest.back() != ')') return std::nullopt;
  return MacroCall{name, splitArgs(rest.substr(0, rest.size() - 1)), opensBlock};
}

bool isUsableId(string_view id) {
  if (id.empty() || id == "title" || elementTypeFromWord(id)) return false;
  for (const char c : id)
    if (!isWordChar(c)) return false;
  return true;
}

class Importer {
 public:
  explicit Importer(C4Dialect dialect) : dialect_(dialect) {}

  ImportResult run(string_view text) {
    int lineNo = 0;
    std::size_t pos = 0;
    while (true) {
      const std::size_t nl = text.find('\n', pos);
      const string_view raw =
          text.substr(pos, nl == string_view::npos ? string_view::npos : nl - pos);
      line_ = ++lineNo;
      readLine(trim(raw));
      if (nl == string_view::npos) break;
      pos = nl + 1;
    }
    applyKept();
    return std::move(result_);
  }

 private:
  bool plantUml() const { return dialect_ == C4Dialect::PlantUml; }

  void note(ImportNote::Kind kind, std::string message) {
    result_.notes.push_back(ImportNote{kind, line_, std::move(message)});
  }
  void skip(string_view s, string_view why = "no counterpart in a .c4 diagram") {
    note(ImportNote::Kind::Skipped, std::string(s) + " (" + std::string(why) + ")");
  }

  void noteLeftOut(const ArgReader& args, string_view macro) {
    for (std::string& message : args.leftOut(macro))
      note(ImportNote::Kind::Changed, std::move(message));
  }

  static std::span<const string_view> argsOf(string_view macro, MacroFields fields) {
    switch (fields) {
      case MacroFields::Description:
        return kDescriptionArgs;
      case MacroFields::TechnologyDescription:
        return kTechnologyArgs;
      case MacroFields::Type:
        return macro == "Boundary" ? std::span<const string_view>(kBoundaryArgs)
                                   : std::span<const string_view>(kNamedBoundaryArgs);
    }
    return {};
  }

  void readLine(string_view s) {
    if (inBlockComment_) {
      if (s.find("'/") != string_view::npos) inBlockComment_ = false;
      return;
    }
    if (inFrontMatter_) {
      if (s == "---") inFrontMatter_ = false;
      return;
    }
    if (s.empty()) return;
    if (pendingBoundary_ && s == "{") {
      scopes_.push_back(std::move(pendingBoundary_));
      pendingBoundary_.reset();
      return;
    }
    pendingBoundary_.reset();
    if (tryComment(s) || tryFrame(s) || tryClose(s) || tryTitle(s) || tryDirectionWords(s)) return;
    if (const auto call = macroCall(s)) return readMacro(s, *call);
    skip(s);
  }

  bool tryComment(string_view s) {
    string_view body;
    if (plantUml()) {
      if (s.starts_with("/'")) {
        inBlockComment_ = s.find("'/", 2) == string_view::npos;
        return true;
      }
      if (!s.starts_with('\'')) return false;
      body = trim(s.substr(1));
    } else {
      if (!s.starts_with("%%")) return false;
      body = trim(s.substr(2));
    }
    if (body.starts_with("orvo:")) kept_.emplace_back(line_, std::string(trim(body.substr(5))));
    return true;
  }

  // The lines that frame a diagram: PlantUML's @start/@end and includes of the C4 library,
  // the macro the export defines; Mermaid's diagram type and front matter.
  bool tryFrame(string_view s) {
    if (plantUml()) {
      if (s.starts_with("@startuml") || s.starts_with("@enduml")) return true;
      if (s.starts_with("!include")) {
        if (s.find("C4") == string_view::npos) skip(s, "only the C4 library is understood");
        return true;
      }
      if (s.starts_with(std::string("!define ") + interchange::kAsyncRelMacro + "(")) return true;
      return false;
    }
    if (!sawHeader_) {
      sawHeader_ = true;
      if (s == "---") {
        inFrontMatter_ = true;
        sawHeader_ = false;
        return true;
      }
      for (const string_view header :
           {"C4Context", "C4Container", "C4Component", "C4Dynamic", "C4Deployment"})
        if (s == header) return true;
      skip(s, "not a Mermaid C4 diagram");
      return true;
    }
    return false;
  }

  bool tryClose(string_view s) {
    if (s != "}") return false;
    if (scopes_.empty())
      skip(s, "no open boundary");
    else
      scopes_.pop_back();
    return true;
  }

  bool tryTitle(string_view s) {
    if (!s.starts_with("title") || s.size() == 5 || !isSpace(s[5])) return false;
    std::string title(trim(s.substr(6)));
    // A .c4 title runs to the end of its line, where a # outside quotes starts a comment.
    if (parseDiagram("title " + title).title != title) {
      std::string kept;
      for (const char c : title) kept += c == '#' ? std::string("\xEF\xBC\x83") : std::string(1, c);
      note(ImportNote::Kind::Changed, "the title's # is written as a full-width \xEF\xBC\x83");
      title = std::move(kept);
    }
    result_.model.title = std::move(title);
    return true;
  }

  bool tryDirectionWords(string_view s) {
    if (!plantUml()) return false;
    string_view bare = s;
    if (bare.ends_with("()")) bare.remove_suffix(2);
    if (bare == "LAYOUT_LEFT_RIGHT" || bare == "LAYOUT_LANDSCAPE" ||
        s == "left to right direction") {
      result_.model.direction = Direction::LR;
      return true;
    }
    if (bare == "LAYOUT_TOP_DOWN" || s == "top to bottom direction") {
      result_.model.direction = Direction::TB;
      return true;
    }
    return false;
  }

  void readMacro(string_view s, const MacroCall& call) {
    if (call.args.quoteInside)
      note(ImportNote::Kind::Changed, "a double quote inside a text is written as '");
    if (const auto* macro = interchange::importedMacro(call.name)) return readElement(call, *macro);
    if (readRelationship(call)) return;
    skip(s);
    // A block of something skipped keeps its members, which belong to the enclosing boundary.
    if (call.opensBlock) scopes_.push_back(std::nullopt);
  }

  // The id an alias is written as: itself when it is a usable .c4 id, else with every other
  // character made "_" (and "_" added to a keyword). The same alias always gives the same id.
  std::string idFor(const std::string& alias) {
    if (const auto known = ids_.find(alias); known != ids_.end()) return known->second;
    std::string id = alias;
    if (!isUsableId(id)) {
      for (char& c : id)
        if (!isWordChar(c)) c = '_';
      if (!isUsableId(id)) id += '_';
      note(ImportNote::Kind::Changed, "\"" + alias + "\" is written as the id " + id);
    }
    ids_.emplace(alias, id);
    return id;
  }

  void readElement(const MacroCall& call, const interchange::ImportedMacro& macro) {
    ArgReader args(call.args, argsOf(call.name, macro.fields));
    DiagramElement e;
    e.id = idFor(args.get("alias"));
    e.type = macro.type;
    e.isBoundary = macro.type == ElementType::Boundary;
    e.name = args.get("label");
    e.technology = args.get(macro.fields == MacroFields::Type ? "type" : "techn");
    e.description = args.get("descr");
    if (!scopes_.empty()) {
      // The innermost boundary; skipped blocks between pass their members on.
      for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
        if (*it) {
          e.parent = **it;
          break;
        }
    }
    if (!macro.note.empty()) note(ImportNote::Kind::Changed, std::string(macro.note));
    noteLeftOut(args, call.name);
    const std::string id = e.id;
    DiagramModel& m = result_.model;
    if (const auto found = m.elementIndex.find(id); found != m.elementIndex.end()) {
      note(ImportNote::Kind::Changed, "\"" + id + "\" is defined again; the last one counts");
      m.elements[found->second] = std::move(e);
    } else {
      m.elementIndex.emplace(id, m.elements.size());
      m.elements.push_back(std::move(e));
    }
    if (call.opensBlock) {
      if (macro.type == ElementType::Boundary)
        scopes_.emplace_back(id);
      else
        scopes_.emplace_back(std::nullopt);
    } else if (macro.type == ElementType::Boundary) {
      pendingBoundary_ = id;  // its { may follow on the next line
    }
  }

  bool readRelationship(const MacroCall& call) {
    static constexpr string_view kForward[] = {
        "Rel",      "Rel_U", "Rel_Up",    "Rel_D",        "Rel_Down", "Rel_L",
        "Rel_Left", "Rel_R", "Rel_Right", "Rel_Neighbor", "BiRel",    interchange::kAsyncRelMacro};
    bool known = false;
    for (const string_view name : kForward) known |= call.name == name;
    const bool back = call.name == "Rel_Back" || call.name == "Rel_Back_Neighbor";
    if (!known && !back) return false;
    ArgReader args(call.args, kRelArgs);
    DiagramRelationship r;
    r.from = idFor(args.get("from"));
    r.to = idFor(args.get("to"));
    if (back) std::swap(r.from, r.to);
    r.label = args.get("label");
    r.technology = args.get("techn");
    // Tags are joined with "+"; the asynchronous one makes the line dashed, the others are
    // named as left out.
    bool async = call.name == interchange::kAsyncRelMacro;
    const std::string tags = args.get("tags");
    std::string otherTags;
    for (std::size_t start = 0; start <= tags.size();) {
      std::size_t end = tags.find('+', start);
      if (end == std::string::npos) end = tags.size();
      const string_view tag = trim(string_view(tags).substr(start, end - start));
      if (tag == interchange::kAsyncTag)
        async = true;
      else if (!tag.empty())
        otherTags.append(otherTags.empty() ? "" : "+").append(tag);
      start = end + 1;
    }
    r.style = async ? RelationshipStyle::Dashed : RelationshipStyle::Solid;
    if (call.name == "BiRel")
      note(ImportNote::Kind::Changed, "a two-way relationship is imported as one way");
    noteLeftOut(args, call.name);
    if (!otherTags.empty())
      note(ImportNote::Kind::Changed, "the tags \"" + otherTags + "\" are left out (only " +
                                          interchange::kAsyncTag + " is read)");
    result_.model.relationships.push_back(std::move(r));
    return true;
  }

  // The statements kept in "orvo:" comments, applied over what the macros gave.
  void applyKept() {
    DiagramModel& m = result_.model;
    for (const auto& [line, statement] : kept_) {
      line_ = line;
      const DiagramModel one = parseDiagram(statement);
      if (!one.diagnostics.empty() || statement.empty()) {
        note(ImportNote::Kind::Skipped, "orvo: " + statement + " (not a .c4 statement)");
        continue;
      }
      if (statement.starts_with("direction")) m.direction = one.direction;
      if (one.scale) m.scale = one.scale;
      if (!one.title.empty()) m.title = one.title;
      for (const auto& [id, target] : one.drilldowns) {
        bool replaced = false;
        for (auto& d : m.drilldowns)
          if (d.first == id) d.second = target, replaced = true;
        if (!replaced) m.drilldowns.emplace_back(id, target);
      }
      for (const auto& e : one.elements) {
        const auto found = m.elementIndex.find(e.id);
        if (found == m.elementIndex.end()) {
          m.elementIndex.emplace(e.id, m.elements.size());
          m.elements.push_back(e);
          continue;
        }
        DiagramElement& into = m.elements[found->second];
        into.type = e.type;
        into.isBoundary = e.isBoundary;
        into.name = e.name;
        into.technology = e.technology;
        into.description = e.description;
      }
    }
  }

  C4Dialect dialect_;
  ImportResult result_;
  int line_ = 0;
  // Open blocks, innermost last: a boundary's id, or nothing for a block that was skipped.
  std::vector<std::optional<std::string>> scopes_;
  std::optional<std::string> pendingBoundary_;
  std::unordered_map<std::string, std::string> ids_;  // alias -> id
  std::vector<std::pair<int, std::string>> kept_;     // line, statement
  bool inBlockComment_ = false;
  bool inFrontMatter_ = false;
  bool sawHeader_ = false;
};

}  // namespace

ImportResult importC4(std::string_view text, C4Dialect dialect) {
  return Importer(dialect).run(text);
}

}  // namespace orvo
