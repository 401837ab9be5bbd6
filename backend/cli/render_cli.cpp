#include "cli/render_cli.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/read_source.h"
#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"

namespace orvo {
namespace {

constexpr const char* kUsage =
    "usage: orvo render FILE [-o OUT]\n"
    "Draws one .c4 file (- for standard input). Without -o, or with -o -, the SVG goes to\n"
    "standard output; OUT ending in .png gives a PNG at 2 pixels per unit over the\n"
    "background #ddd, .pdf a one-page vector PDF with one point per unit, anything else\n"
    "the SVG. Exits 1 when the file cannot be read, the diagram cannot be laid out or\n"
    "the output cannot be written.\n";

// The IDE's PNG export draws over the light theme's background, "#ddd".
constexpr double kBackground = 0xdd / 255.0;
constexpr double kPngScale = 2;

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(s.end() - suffix.size(), s.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// The document's size in units, read back from its viewBox as the IDE's export does.
void svgSize(const std::string& svg, double& width, double& height) {
  width = 800;
  height = 600;
  static constexpr std::string_view kPrefix = "viewBox=\"0 0 ";
  const auto at = svg.find(kPrefix);
  if (at == std::string::npos) return;
  const char* p = svg.c_str() + at + kPrefix.size();
  char* end = nullptr;
  const double w = std::strtod(p, &end);
  if (end == p || *end != ' ') return;
  p = end + 1;
  const double h = std::strtod(p, &end);
  if (end == p || *end != '"') return;
  width = w;
  height = h;
}

struct GObjectFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws the SVG onto `surface` scaled to width × height, over the background when asked;
// returns an error text or nothing.
std::optional<std::string> draw(const std::string& svg, cairo_surface_t* surface, double width,
                                double height, bool background) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return "SVG image load failed: " + text;
  }
  std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface));
  if (background) {
    cairo_set_source_rgb(cr.get(), kBackground, kBackground, kBackground);
    cairo_paint(cr.get());
  }
  const RsvgRectangle viewport{0, 0, width, height};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return "SVG drawing failed: " + text;
  }
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    return std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get()));
  return std::nullopt;
}

// PNG bytes of the SVG at 2 pixels per unit; on failure `error` is set.
std::string toPng(const std::string& svg, std::string& error) {
  double width, height;
  svgSize(svg, width, height);
  const int pw = std::max(1, static_cast<int>(std::lround(width * kPngScale)));
  const int ph = std::max(1, static_cast<int>(std::lround(height * kPngScale)));
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = "Canvas 2D context unavailable";
    return {};
  }
  if (auto failed = draw(svg, surface.get(), pw, ph, true)) {
    error = *failed;
    return {};
  }
  std::string bytes;
  if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes) !=
      CAIRO_STATUS_SUCCESS) {
    error = "PNG encoding failed";
    return {};
  }
  return bytes;
}

// A one-page vector PDF of the SVG, one point per unit.
std::string toPdf(const std::string& svg, std::string& error) {
  double width, height;
  svgSize(svg, width, height);
  std::string bytes;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("PDF creation failed: ") +
            cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
  }
  if (auto failed = draw(svg, surface.get(), width, height, false)) {
    error = *failed;
    return {};
  }
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("PDF creation failed: ") +
            cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
  }
  return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    std::cerr << "orvo render: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_render_cli(const std::vector<std::string>& args) {
  std::optional<std::string> input;
  std::optional<std::string> output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size() || output) {
        std::cerr << kUsage;
        return 2;
      }
      output = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "orvo render: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (input) {
      std::cerr << kUsage;
      return 2;
    } else {
      input = arg;
    }
  }
  if (!input) {
    std::cerr << kUsage;
    return 2;
  }

  const auto source = readSource("render", *input);
  if (!source) return 1;
  std::string svg;
  try {
    const DiagramModel model = parseDiagram(*source);
    svg = renderDiagramSvg(model, layoutDiagram(model));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }

  if (!output || *output == "-") {
    std::cout << svg;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  std::string bytes = svg;
  std::string error;
  if (endsWithNoCase(*output, ".png")) {
    bytes = toPng(svg, error);
  } else if (endsWithNoCase(*output, ".pdf")) {
    bytes = toPdf(svg, error);
  }
  if (!error.empty()) {
    std::cerr << "orvo render: " << error << "\n";
    return 1;
  }
  return writeFile(*output, bytes) ? 0 : 1;
}

}  // namespace orvo
