/*
 * Writes a whole diagram model as one JSON object in a single pass over its parts. The output
 * string is sized first, then a Writer appends to it piece by piece, with the commas and brackets
 * placed by hand between the calls. Elements, relationships and diagnostics become arrays in the
 * model's order, while drilldowns become an object keyed by id.
 */
#include "orvo/model_json.h"

#include <string_view>

#include "json/json_writer.h"

namespace orvo {

std::string modelToJson(const DiagramModel& model) {
  std::string out;
  // A guess at the final length, to spare regrowth. For a drilldown from "api" to "b.c4" it adds 6
  // + 3 + 4 = 13: four quotes, a colon, a comma and the texts. Escapes make text longer than
  // counted, which only costs a reallocation.
  std::size_t estimate = 128 + model.title.size();
  for (const auto& e : model.elements)
    estimate += 110 + e.id.size() * 2 + toString(e.type).size() + e.name.size() +
                e.technology.size() + e.description.size();
  for (const auto& r : model.relationships)
    estimate += 70 + r.from.size() + r.to.size() + r.label.size() + r.technology.size();
  for (const auto& [id, target] : model.drilldowns) estimate += 6 + id.size() + target.size();
  for (const auto& d : model.diagnostics) estimate += 64 + d.message.size();
  out.reserve(estimate);

  json::Writer w(out);
  w.raw("{");
  w.key("title");
  w.string(model.title);
  w.raw(",");
  w.key("direction");
  w.string(toString(model.direction));
  w.raw(",");
  w.key("scale");
  if (model.scale)
    w.string(*model.scale);
  else
    w.raw("null");

  w.raw(",\"elements\":[");
  // One flag serves all four lists, so it must be set again before each, or the next list would
  // open with a comma.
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
    // The id is escaped like any other string, since key writes it through string.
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
