// The diagram core's surface toward the UI's JavaScript: plain C functions over a
// module-owned input buffer. JavaScript encodes the source text straight into the
// buffer, calls one function and decodes the result slots; no exception ever crosses
// this boundary, a failure becomes a status and an error text.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/analysis.h"
#include "orvo/analysis_json.h"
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

// The language analysis keeps the document it was last given and the workspace's diagram
// files, so the questions about one text parse it once.
std::unique_ptr<orvo::DocumentAnalysis> g_document;
std::optional<std::string> g_documentPath;
std::unique_ptr<orvo::ListedFiles> g_files;

orvo::DocumentContext documentContext() { return {g_documentPath, g_files.get()}; }

// The input's NUL-separated texts.
std::vector<std::string> inputTexts(std::size_t length) {
  std::vector<std::string> out;
  const std::string_view all = input(length);
  if (all.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = all.find('\0', start);
    out.emplace_back(
        all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// Runs one analysis call: slot 0 receives the JSON `answer` gives, or slot 1 the error.
template <typename Answer>
int analyse(Answer&& answer) {
  clearResults();
  try {
    if (!g_document) throw std::logic_error("no document to analyse");
    g_results[0] = answer(*g_document);
    return kOk;
  } catch (const std::exception& e) {
    setError(e.what());
  } catch (...) {
    setError("Unknown error");
  }
  g_results[0].clear();
  return kParseFailed;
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

// Sets the workspace's diagram files, workspace-relative and NUL-separated in the first
// `length` input bytes; `known` 0 means there is no workspace (targets are not looked up).
EMSCRIPTEN_KEEPALIVE int orvo_lang_files(std::size_t length, int known) {
  clearResults();
  try {
    g_files = known ? std::make_unique<orvo::ListedFiles>(inputTexts(length)) : nullptr;
    return kOk;
  } catch (...) {
    g_files.reset();
    setError("Out of memory");
    return kParseFailed;
  }
}

// Sets the document to analyse: its text in the first `textLength` input bytes, then its
// workspace-relative path in the next `pathLength` bytes (`hasPath` 0: not in a workspace).
// The same text is not parsed again.
EMSCRIPTEN_KEEPALIVE int orvo_lang_open(std::size_t textLength, std::size_t pathLength,
                                        int hasPath) {
  clearResults();
  try {
    const std::string_view all = input(textLength + pathLength);
    const std::string_view text = all.substr(0, textLength);
    if (hasPath)
      g_documentPath.emplace(all.substr(textLength));
    else
      g_documentPath.reset();
    if (!g_document || g_document->text() != text)
      g_document = std::make_unique<orvo::DocumentAnalysis>(std::string(text));
    return kOk;
  } catch (const std::exception& e) {
    setError(e.what());
  } catch (...) {
    setError("Unknown error");
  }
  g_document.reset();
  return kParseFailed;
}

// Slot 0: the document's diagnostics; `flags` bit 0 adds the unrelated-element check.
EMSCRIPTEN_KEEPALIVE int orvo_lang_check(int flags) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::diagnosticsToJson(
        doc.diagnostics(documentContext(), orvo::CheckOptions{(flags & 1) != 0}));
  });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_complete(int line, int column) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::completionToJson(doc.complete({line, column}, documentContext()));
  });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_definition(int line, int column) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::definitionToJson(doc.definition({line, column}, documentContext()));
  });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_hover(int line, int column) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::hoverToJson(doc.hover({line, column}));
  });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_references(int line, int column) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::rangesToJson(doc.references({line, column}));
  });
}

// The new id is in the first `nameLength` input bytes.
EMSCRIPTEN_KEEPALIVE int orvo_lang_rename(int line, int column, std::size_t nameLength) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::renameToJson(doc.rename({line, column}, input(nameLength)));
  });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_symbols() {
  return analyse(
      [&](const orvo::DocumentAnalysis& doc) { return orvo::symbolsToJson(doc.symbols()); });
}

EMSCRIPTEN_KEEPALIVE int orvo_lang_links() {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    return orvo::linksToJson(doc.links(documentContext()));
  });
}

// The edits that keep the document's drilldown targets right after files moved. The input's
// NUL-separated texts: the document's new path, then pairs of old and new paths of the moved
// files and folders. The document's old path is the one it was opened with.
EMSCRIPTEN_KEEPALIVE int orvo_lang_relink(std::size_t length) {
  return analyse([&](const orvo::DocumentAnalysis& doc) {
    const std::vector<std::string> texts = inputTexts(length);
    if (texts.empty()) throw std::invalid_argument("the document's new path is missing");
    std::vector<orvo::PathMove> moves;
    for (std::size_t i = 1; i + 1 < texts.size(); i += 2) moves.push_back({texts[i], texts[i + 1]});
    return orvo::editsToJson(doc.relinkDrilldowns(g_documentPath.value_or(""), texts[0], moves));
  });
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
