/*
 * Turns the results of the language analysis into JSON text. Each public function binds a Writer
 * to its own empty string, and the Writer appends to that string by reference, so the text comes
 * out in exactly the order of the calls. The Writer adds no commas or braces of its own: the raw
 * pieces carry the punctuation, and moving or dropping one call can break the JSON. The helpers
 * for ranges, lists, edits and symbols write complete values, so they can follow a key or stand as
 * list items.
 */
#include "orvo/analysis_json.h"

#include "json/json_writer.h"

namespace orvo {

namespace {

using json::Writer;

void range(Writer& w, const TextRange& r) {
  w.raw("{\"line\":");
  w.integer(r.start.line);
  w.raw(",\"column\":");
  w.integer(r.start.column);
  w.raw(",\"endLine\":");
  w.integer(r.end.line);
  w.raw(",\"endColumn\":");
  w.integer(r.end.column);
  w.raw("}");
}

// Writes `items` as a JSON list, each by `item`.
template <typename List, typename Item>
void list(Writer& w, const List& items, Item&& item) {
  w.raw("[");
  bool first = true;
  for (const auto& i : items) {
    // The comma goes before each item but the first, so three items get two commas and an empty
    // list gives [].
    if (!first) w.raw(",");
    first = false;
    item(i);
  }
  w.raw("]");
}

void edit(Writer& w, const TextEdit& e) {
  w.raw("{\"range\":");
  range(w, e.range);
  w.raw(",\"newText\":");
  w.string(e.newText);
  w.raw("}");
}

// Calls itself through list for the children, so the recursion is as deep as the symbols are
// nested; a symbol without children ends it with an empty list.
void symbol(Writer& w, const DocumentSymbol& s) {
  w.raw("{\"id\":");
  w.string(s.id);
  w.raw(",\"type\":");
  w.string(toString(s.type));
  w.raw(",\"name\":");
  w.string(s.name);
  w.raw(",\"range\":");
  range(w, s.range);
  w.raw(",\"selection\":");
  range(w, s.selection);
  w.raw(",\"children\":");
  list(w, s.children, [&](const DocumentSymbol& c) { symbol(w, c); });
  w.raw("}");
}

}  // namespace

std::string diagnosticsToJson(const std::vector<LanguageDiagnostic>& diagnostics) {
  std::string out;
  Writer w(out);
  list(w, diagnostics, [&](const LanguageDiagnostic& d) {
    // The position is written flat into the diagnostic, not through range, so a change to the keys
    // there must be repeated here.
    w.raw("{\"line\":");
    w.integer(d.range.start.line);
    w.raw(",\"column\":");
    w.integer(d.range.start.column);
    w.raw(",\"endLine\":");
    w.integer(d.range.end.line);
    w.raw(",\"endColumn\":");
    w.integer(d.range.end.column);
    w.raw(",\"severity\":");
    w.string(toString(d.severity));
    w.raw(",\"code\":");
    w.string(toString(d.code));
    w.raw(",\"message\":");
    w.string(d.message);
    // The suggestion and the related range are left out when absent, not written as null, so a
    // reader must test for the key.
    if (!d.suggestion.empty()) {
      w.raw(",\"suggestion\":");
      w.string(d.suggestion);
    }
    if (d.related) {
      w.raw(",\"related\":");
      range(w, *d.related);
    }
    w.raw("}");
  });
  return out;
}

std::string completionToJson(const Completion& completion) {
  std::string out;
  Writer w(out);
  w.raw("{\"range\":");
  range(w, completion.range);
  w.raw(",\"items\":");
  list(w, completion.items, [&](const CompletionItem& item) {
    w.raw("{\"label\":");
    w.string(item.label);
    w.raw(",\"kind\":");
    w.string(toString(item.kind));
    w.raw(",\"detail\":");
    w.string(item.detail);
    if (item.elementType) {
      w.raw(",\"elementType\":");
      w.string(toString(*item.elementType));
    }
    w.raw("}");
  });
  w.raw(",\"incomplete\":");
  w.boolean(completion.incomplete);
  w.raw("}");
  return out;
}

std::string definitionToJson(const std::optional<Definition>& definition) {
  // No definition gives the bare word null, which is a whole JSON document in itself.
  if (!definition) return "null";
  std::string out;
  Writer w(out);
  w.raw(definition->kind == Definition::Kind::Element ? "{\"kind\":\"element\",\"range\":"
                                                      : "{\"kind\":\"file\",\"range\":");
  range(w, definition->range);
  if (definition->kind == Definition::Kind::File) {
    w.raw(",\"path\":");
    w.string(definition->path);
  }
  w.raw("}");
  return out;
}

std::string hoverToJson(const std::optional<HoverInfo>& hover) {
  if (!hover) return "null";
  std::string out;
  Writer w(out);
  const DiagramElement& e = hover->element;
  w.raw("{\"range\":");
  range(w, hover->range);
  w.raw(",\"element\":{\"id\":");
  w.string(e.id);
  w.raw(",\"type\":");
  w.string(toString(e.type));
  w.raw(",\"name\":");
  w.string(e.name);
  w.raw(",\"technology\":");
  w.string(e.technology);
  w.raw(",\"description\":");
  w.string(e.description);
  w.raw(",\"parent\":");
  if (e.parent)
    w.string(*e.parent);
  else
    w.raw("null");
  // The brace at the end closes the element, so the drilldown that follows belongs to the outer
  // object, beside the range.
  w.raw(e.isBoundary ? ",\"isBoundary\":true}" : ",\"isBoundary\":false}");
  w.raw(",\"drilldown\":");
  if (hover->drilldown.empty())
    w.raw("null");
  else
    w.string(hover->drilldown);
  w.raw("}");
  return out;
}

std::string rangesToJson(const std::vector<TextRange>& ranges) {
  std::string out;
  Writer w(out);
  list(w, ranges, [&](const TextRange& r) { range(w, r); });
  return out;
}

std::string renameToJson(const RenameResult& result) {
  std::string out;
  Writer w(out);
  // An error excludes the edits: the object holds one key or the other. A rename without an error
  // and without changes gives {"edits":[]}.
  if (!result.error.empty()) {
    w.raw("{\"error\":");
    w.string(result.error);
    w.raw("}");
    return out;
  }
  w.raw("{\"edits\":");
  list(w, result.edits, [&](const TextEdit& e) { edit(w, e); });
  w.raw("}");
  return out;
}

std::string editsToJson(const std::vector<TextEdit>& edits) {
  std::string out;
  Writer w(out);
  list(w, edits, [&](const TextEdit& e) { edit(w, e); });
  return out;
}

std::string symbolsToJson(const std::vector<DocumentSymbol>& symbols) {
  std::string out;
  Writer w(out);
  list(w, symbols, [&](const DocumentSymbol& s) { symbol(w, s); });
  return out;
}

std::string linksToJson(const std::vector<DocumentLink>& links) {
  std::string out;
  Writer w(out);
  list(w, links, [&](const DocumentLink& l) {
    w.raw("{\"range\":");
    range(w, l.range);
    w.raw(",\"target\":");
    w.string(l.target);
    w.raw(",\"path\":");
    // An empty path becomes null here, while the target is written even when empty.
    if (l.path.empty())
      w.raw("null");
    else
      w.string(l.path);
    w.raw("}");
  });
  return out;
}

}  // namespace orvo
