// libFuzzer entry: parse arbitrary bytes, write the JSON, and check the invariants
// that the editor and the renderer rely on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvo/model_json.h"
#include "orvo/parser.h"
#include "text/unicode.h"

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and libFuzzer
// reports the abort as a crash.
void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const orvo::DiagramModel model = orvo::parseDiagram(source);
  const std::string json = orvo::modelToJson(model);

  // Starts at 1 because empty text still has a line, and a final newline opens another: "a\nb\n"
  // counts 3.
  long lines = 1;
  for (char c : source) lines += c == '\n';
  for (const auto& d : model.diagnostics) {
    require(d.line >= 1 && d.line <= lines, "diagnostic line within the text");
    // A loose bound by the whole input, not by the line; the extra 1 admits a position just past
    // the end.
    require(d.column >= 1 && static_cast<std::size_t>(d.column) <= size + 1,
            "diagnostic column >= 1");
    require(!d.message.empty(), "message");
  }
  // Together with the index check in the loop, equal sizes prove that ids are unique and that no
  // entry is stale.
  require(model.elementIndex.size() == model.elements.size(), "one index entry per element");
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const auto& e = model.elements[i];
    const auto it = model.elementIndex.find(e.id);
    require(it != model.elementIndex.end() && it->second == i, "index points at its element");
    require(!e.id.empty(), "element id");
    require(e.isBoundary == (e.type == orvo::ElementType::Boundary), "isBoundary");
    require(!e.parent || model.find(*e.parent) != nullptr, "parent is a defined element");
  }
  // drilldownFor returns the first match, so a second entry for an id would never be found.
  for (std::size_t i = 0; i < model.drilldowns.size(); ++i)
    for (std::size_t k = i + 1; k < model.drilldowns.size(); ++k)
      require(model.drilldowns[i].first != model.drilldowns[k].first, "unique drilldown ids");

  require(orvo::text::is_valid_utf8(json), "JSON is UTF-8");
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative
  // and fail.
  for (char c : json) require(static_cast<unsigned char>(c) >= 0x20, "no raw control characters");
  require(json.front() == '{' && json.back() == '}', "JSON object");
  return 0;
}
