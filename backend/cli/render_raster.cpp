#include "cli/render_raster.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {
namespace {

// The IDE's PNG export draws over the light theme's background, "#ddd".
constexpr double kBackground = 0xdd / 255.0;
constexpr double kPngScale = 2;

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

}  // namespace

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

}  // namespace orvo
