// The diagram core's surface toward the UI's JavaScript: plain C functions over a
// module-owned input buffer. JavaScript encodes the source text straight into the
// buffer, calls one function and decodes the result slots; no exception ever crosses
// this boundary, a failure becomes a status and an error text.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "orvo/layout.h"
#include "orvo/model_json.h"
#include "orvo/palette.h"
#include "orvo/parser.h"
#include "orvo/render.h"

namespace {

// Status values of orvo_parse and orvo_render.
constexpr int kOk = 0;
constexpr int kStepFailed = 1;   // slot 0: model JSON, slot 1: error text
constexpr int kParseFailed = 2;  // slot 0 empty, slot 1: error text

std::string g_input;
std::string g_results[2];

std::string_view input(std::size_t length) {
  return std::string_view(g_input.data(), length < g_input.size() ? length : g_input.size());
}

void clearResults() {
  g_results[0].clear();
  g_results[1].clear();
}

void setError(const char* text) {
  try {
    g_results[1] = text;
  } catch (...) {
    g_results[1].clear();
  }
}

}  // namespace

extern "C" {

// Makes the input buffer hold at least `size` bytes and returns it, or null when the
// memory cannot grow. The pointer is valid until the next call.
EMSCRIPTEN_KEEPALIVE char* orvo_input(std::size_t size) {
  try {
    if (g_input.size() < size) g_input.resize(size);
    return g_input.data();
  } catch (...) {
    return nullptr;
  }
}

// Parses the first `length` input bytes; slot 0 receives the model JSON.
EMSCRIPTEN_KEEPALIVE int orvo_parse(std::size_t length) {
  clearResults();
  try {
    g_results[0] = orvo::modelToJson(orvo::parseDiagram(input(length)));
    return kOk;
  } catch (const std::exception& e) {
    setError(e.what());
  } catch (...) {
    setError("Unknown error");
  }
  g_results[0].clear();
  return kParseFailed;
}

}  // extern "C"

namespace {

// Parses, lays out and draws `source`. Slot 0 receives the model JSON (with what the
// layout left out among its diagnostics), slot 1 the SVG document or the text of the
// failed step's error.
int render(std::string_view source, const orvo::SvgOptions& options) {
  clearResults();
  orvo::DiagramModel model;
  try {
    model = orvo::parseDiagram(source);
  } catch (const std::exception& e) {
    setError(e.what());
    return kParseFailed;
  } catch (...) {
    setError("Unknown error");
    return kParseFailed;
  }
  try {
    const orvo::DiagramLayout layout = orvo::layoutDiagram(model);
    g_results[1] = orvo::renderDiagramSvg(model, layout, options);
    model.diagnostics.insert(model.diagnostics.end(), layout.problems.begin(),
                             layout.problems.end());
    g_results[0] = orvo::modelToJson(model);
    return kOk;
  } catch (const std::exception& e) {
    setError(e.what());
  } catch (...) {
    setError("Unknown error");
  }
  try {
    g_results[0] = orvo::modelToJson(model);
  } catch (...) {
    g_results[0].clear();
    return kParseFailed;
  }
  return kStepFailed;
}

}  // namespace

extern "C" {

// Parses, lays out and draws the first `length` input bytes for the window.
EMSCRIPTEN_KEEPALIVE int orvo_render(std::size_t length) { return render(input(length), {}); }

// The same drawing as a picture for a document: no drilldown marks, over the background
// whose word ("theme", "white" or "transparent") follows the source in the input bytes.
EMSCRIPTEN_KEEPALIVE int orvo_render_export(std::size_t length, std::size_t backgroundLength) {
  const std::string_view all = input(length + backgroundLength);
  const auto background =
      orvo::palette::backgroundFromWord(all.substr(std::min(length, all.size())));
  if (all.size() < length + backgroundLength || !background) {
    clearResults();
    setError("Unknown export background");
    return kParseFailed;
  }
  orvo::SvgOptions options;
  options.drillMarks = false;
  try {
    options.background.assign(orvo::palette::backgroundColour(*background));
  } catch (...) {
    clearResults();
    setError("Out of memory");
    return kParseFailed;
  }
  return render(all.substr(0, length), options);
}

EMSCRIPTEN_KEEPALIVE const char* orvo_result(int slot) {
  return slot == 0 || slot == 1 ? g_results[slot].data() : "";
}

EMSCRIPTEN_KEEPALIVE std::size_t orvo_result_length(int slot) {
  return slot == 0 || slot == 1 ? g_results[slot].size() : 0;
}

// Gives the memory of large results back once the UI has decoded them.
EMSCRIPTEN_KEEPALIVE void orvo_release() {
  clearResults();
  if (g_input.capacity() > (1u << 20)) std::string().swap(g_input);
  for (auto& r : g_results)
    if (r.capacity() > (1u << 20)) std::string().swap(r);
}

}  // extern "C"
