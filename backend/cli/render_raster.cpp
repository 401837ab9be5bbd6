#include "cli/render_raster.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo {
namespace {

// The largest PNG drawn: cairo's image surfaces end at 32767 pixels a side, and the
// pixel budget keeps the image's memory at 512 MB.
constexpr double kMaxPngSide = 32767;
constexpr double kMaxPngPixels = 1 << 27;
// Pixels per band of the PNG drawing (64 MB of surface; two bands are in use).
constexpr double kBandPixels = 1 << 24;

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

using Handle = std::unique_ptr<RsvgHandle, GObjectFree>;

// Parses the SVG for drawing; on failure `error` is set.
Handle load(const std::string& svg, std::string& error) {
  GError* failure = nullptr;
  Handle handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure));
  if (!handle) {
    error = "SVG image load failed: ";
    error += failure != nullptr ? failure->message : "unknown error";
    if (failure != nullptr) g_error_free(failure);
  }
  return handle;
}

// Draws the document into `cr` over `viewport` (in the surface's pixels); returns an error
// text or nothing.
std::optional<std::string> draw(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle& viewport) {
  GError* error = nullptr;
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return "SVG drawing failed: " + text;
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr));
  return std::nullopt;
}

// The pixel size of a PNG of width × height units at `scale`, never 0.
std::pair<int, int> pixelSize(double width, double height, double scale) {
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

bool fits(std::pair<int, int> px) {
  return px.first <= kMaxPngSide && px.second <= kMaxPngSide &&
         static_cast<double>(px.first) * px.second <= kMaxPngPixels;
}

// The scale to draw a picture of width × height units at: `wanted` when the image fits,
// else the largest scale (in steps of 1/1000 pixel per unit) at which it does.
double fittingScale(double width, double height, double wanted) {
  if (fits(pixelSize(width, height, wanted))) return wanted;
  double scale = std::min({wanted, kMaxPngSide / width, kMaxPngSide / height,
                           std::sqrt(kMaxPngPixels / (width * height))});
  scale = std::floor(scale * 1000) / 1000;
  while (scale > 0.001 && !fits(pixelSize(width, height, scale))) scale -= 0.001;
  return std::max(scale, 0.001);
}

// Straight RGBA of a premultiplied ARGB pixel.
void unpremultiply(std::uint32_t px, unsigned char* out) {
  const unsigned a = px >> 24;
  out[3] = static_cast<unsigned char>(a);
  for (int c = 0; c < 3; ++c) {
    const unsigned v = (px >> (16 - 8 * c)) & 0xff;
    out[c] = static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
  }
}

// Draws the document once into a recording, then replays it band by band into two
// alternating band surfaces and streams each band's rows into the PNG, so memory and
// the rasteriser's own surfaces stay band-sized. A replay draws only the recorded
// operations that reach its band, and the next band is drawn on a second thread
// while the previous one is encoded. The picture is mostly flat colour: RGB rows (RGBA
// when transparency is kept), no filter and fast deflate give a file a little larger
// than libpng's adaptive choice in a fraction of its time.
std::optional<std::string> encodeBands(RsvgHandle* handle, int width, int height, bool alpha,
                                       std::string& bytes) {
  const int bandRows = std::clamp(static_cast<int>(kBandPixels / width), 1, height);
  const int bands = (height + bandRows - 1) / bandRows;
  const cairo_rectangle_t extent{0, 0, static_cast<double>(width), static_cast<double>(height)};
  std::unique_ptr<cairo_surface_t, SurfaceFree> recording(
      cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extent));
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(recording.get()));
    if (auto failed = draw(handle, cr.get(), RsvgRectangle{0, 0, extent.width, extent.height}))
      return failed;
  }
  std::array<std::unique_ptr<cairo_surface_t, SurfaceFree>, 2> surfaces;
  for (auto& surface : surfaces) {
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, bandRows));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
      return "Canvas 2D context unavailable";
  }
  // Band k goes to surface k % 2.
  auto drawBand = [&](int k) -> std::optional<std::string> {
    cairo_surface_t* surface = surfaces[k % 2].get();
    {
      std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface));
      cairo_set_source_surface(cr.get(), recording.get(), 0, -static_cast<double>(k) * bandRows);
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr.get());
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get()));
    }
    cairo_surface_flush(surface);
    return std::nullopt;
  };

  const int channels = alpha ? 4 : 3;
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * channels);
  std::optional<std::string> failed;
  std::future<std::optional<std::string>> next = std::async(std::launch::async, drawBand, 0);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (next.valid()) next.wait();
    png_destroy_write_struct(&png, &info);
    return "PNG encoding failed";
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep chunk, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))
            ->append(reinterpret_cast<char*>(chunk), length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int k = 0; k < bands && !failed; ++k) {
    failed = next.get();
    if (failed) break;
    if (k + 1 < bands) next = std::async(std::launch::async, drawBand, k + 1);
    cairo_surface_t* surface = surfaces[k % 2].get();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int top = k * bandRows;
    for (int y = 0; y < bandRows && top + y < height; ++y) {
      // Native-endian 0xAARRGGBB words with the colour premultiplied by the alpha.
      const auto* pixels =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
      if (alpha) {
        for (int x = 0; x < width; ++x) unpremultiply(pixels[x], &row[4 * x]);
      } else {
        for (int x = 0; x < width; ++x) {
          row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
          row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
          row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
        }
      }
      png_write_row(png, row.data());
    }
  }
  if (next.valid()) next.wait();
  if (!failed) png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return failed;
}

}  // namespace

// PNG bytes of the SVG at `wanted` pixels per unit, or at the largest scale that fits;
// on failure `error` is set.
std::string toPng(const std::string& svg, double wanted, bool alpha, std::string& error) {
  double width, height;
  svgSize(svg, width, height);
  const double scale = fittingScale(width, height, wanted);
  const auto [pw, ph] = pixelSize(width, height, scale);
  if (scale != wanted) {
    const auto [ww, wh] = pixelSize(width, height, wanted);
    std::cerr << "orvo render: " << ww << " x " << wh << " pixels (" << wanted
              << " per unit) is too large for one image; drawing " << pw << " x " << ph
              << " pixels at " << scale << " per unit\n";
  }
  const Handle handle = load(svg, error);
  if (!handle) return {};
  std::string bytes;
  if (auto failed = encodeBands(handle.get(), pw, ph, alpha, bytes)) {
    error = *failed;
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
  const Handle handle = load(svg, error);
  if (!handle) return {};
  std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
  if (auto failed = draw(handle.get(), cr.get(), RsvgRectangle{0, 0, width, height})) {
    error = *failed;
    return {};
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("PDF creation failed: ") +
            cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
  }
  return bytes;
}

}  // namespace orvo
