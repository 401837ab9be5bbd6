/*
 * Turns a diagram model into one JSON string in a single forward pass, with no tree of values
 * built in between. modelToJson walks the model and appends each part through a Writer, which
 * holds a reference to the result string. The Writer takes care of quoting and escaping only;
 * commas, braces and brackets are written by hand as raw text, so the order of the calls is what
 * keeps the output well formed. Text taken from the model goes through string or key, never
 * through raw.
 */
#include "orvo/model_json.h"

#include <string_view>

#include "text/unicode.h"

namespace orvo {

namespace {

// Appends to a string it does not own, which must outlive it. It keeps no nesting state, so a
// forgotten comma or bracket goes unnoticed here.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void raw(std::string_view s) { out_.append(s); }

  // The bytes from run up to i are pending: they need no change and are copied in one append when
  // an escape, a bad byte or the end is reached. For a"b, the a is flushed, then \" is written and
  // run restarts at b.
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
        // Both restart behind the bad byte, otherwise the next flush would copy it after its
        // replacement.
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

 private:
  std::string& out_;
};

}  // namespace

std::string modelToJson(const DiagramModel& model) {
  std::string out;
  // Only a size hint to avoid regrowing the string. Escapes can push the output past it, which
  // costs a reallocation but changes nothing in the result.
  std::size_t estimate = 128 + model.title.size();
  for (const auto& e : model.elements)
    estimate += 110 + e.id.size() * 2 + toString(e.type).size() + e.name.size() +
                e.technology.size() + e.description.size();
  for (const auto& r : model.relationships)
    estimate += 70 + r.from.size() + r.to.size() + r.label.size() + r.technology.size();
  for (const auto& [id, target] : model.drilldowns) estimate += 6 + id.size() + target.size();
  for (const auto& d : model.diagnostics) estimate += 64 + d.message.size();
  out.reserve(estimate);

  Writer w(out);
  w.raw("{");
  w.key("title");
  w.string(model.title);
  w.raw(",");
  w.key("direction");
  w.string(toString(model.direction));
  w.raw(",");
  w.key("scale");
  // An unset scale is written as null, which keeps it distinct from one that is set but empty.
  if (model.scale)
    w.string(*model.scale);
  else
    w.raw("null");

  w.raw(",\"elements\":[");
  bool first = true;
  for (const auto& e : model.elements) {
    w.raw(first ? "{" : ",{");
    first = false;
    w.key("id");
    w.string(e.id);
    w.raw(",");
    w.key("type");
    w.string(toString(e.type));
    w.raw(",");
    w.key("name");
    w.string(e.name);
    w.raw(",");
    w.key("technology");
    w.string(e.technology);
    w.raw(",");
    w.key("description");
    w.string(e.description);
    w.raw(",");
    w.key("parent");
    if (e.parent)
      w.string(*e.parent);
    else
      w.raw("null");
    // Also closes the element's object, so a field added after this one has to take over the
    // brace.
    w.raw(e.isBoundary ? ",\"isBoundary\":true}" : ",\"isBoundary\":false}");
  }

  w.raw("],\"relationships\":[");
  first = true;
  for (const auto& r : model.relationships) {
    w.raw(first ? "{" : ",{");
    first = false;
    w.key("from");
    w.string(r.from);
    w.raw(",");
    w.key("to");
    w.string(r.to);
    w.raw(",");
    w.key("label");
    w.string(r.label);
    w.raw(",");
    w.key("technology");
    w.string(r.technology);
    w.raw(",");
    w.key("style");
    w.string(toString(r.style));
    w.raw("}");
  }

  w.raw("],\"drilldowns\":{");
  first = true;
  for (const auto& [id, target] : model.drilldowns) {
    if (!first) w.raw(",");
    first = false;
    w.key(id);
    w.string(target);
  }

  w.raw("},\"diagnostics\":[");
  first = true;
  for (const auto& d : model.diagnostics) {
    w.raw(first ? "{" : ",{");
    first = false;
    w.key("severity");
    w.string(toString(d.severity));
    w.raw(",");
    w.key("line");
    w.integer(d.line);
    w.raw(",");
    w.key("column");
    w.integer(d.column);
    w.raw(",");
    w.key("message");
    w.string(d.message);
    w.raw("}");
  }
  w.raw("]}");
  return out;
}

}  // namespace orvo
