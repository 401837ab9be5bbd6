/*
 * Draws diagram source as SVG, PNG or PDF bytes. drawPicture parses, lays out and renders to SVG
 * in every case; PNG and PDF are then converted from that SVG, so a change to the SVG options
 * reaches all three formats. The two lookup functions pick the format from a word or a file name.
 */
#include "cli/diagram_export.h"

#include <algorithm>
#include <cctype>

#include "cli/render_raster.h"
#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"

namespace orvo {

std::optional<PictureFormat> pictureFormatFromWord(std::string_view word) {
  // The index is cast to the enum, so the words and PictureFormat must keep the same order and
  // length.
  for (int f = 0; f < 3; ++f)
    if (kPictureFormatWords[f] == word) return static_cast<PictureFormat>(f);
  return std::nullopt;
}

std::optional<PictureFormat> pictureFormatOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A "/" after the last dot means the dot belongs to a folder: "v1.2/out" has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return pictureFormatFromWord(extension);
}

Picture drawPicture(std::string_view source, PictureFormat format, palette::Background background,
                    double pixelsPerUnit) {
  const DiagramModel model = parseDiagram(source);
  const DiagramLayout layout = layoutDiagram(model);
  SvgOptions options;
  options.drillMarks = false;
  options.background = palette::backgroundColour(background);
  // The raster and PDF paths draw the shadows as outlines: librsvg gives every filtered
  // shape a surface of the whole picture.
  if (format != PictureFormat::Svg) options.shadows = ShadowStyle::Layered;
  Picture picture;
  // Copied before drawing, so the caller learns what was left out in all formats.
  picture.problems = layout.problems;
  std::string svg = renderDiagramSvg(model, layout, options);
  std::string error;
  switch (format) {
    case PictureFormat::Svg:
      picture.bytes = std::move(svg);
      return picture;
    case PictureFormat::Png:
      picture.bytes =
          toPng(svg, pixelsPerUnit, background == palette::Background::Transparent, error);
      break;
    case PictureFormat::Pdf:
      picture.bytes = toPdf(svg, error);
      break;
  }
  // The converters report failure through error, so their bytes are returned only when it stayed
  // empty.
  if (!error.empty()) throw PictureError(error);
  return picture;
}

}  // namespace orvo
