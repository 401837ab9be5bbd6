// A diagram's text drawn as a picture for documents: the one path that `orvo render`
// and the window's export share. The picture leaves out the window's drilldown marks
// and lies over the chosen background.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/model.h"
#include "orvo/palette.h"

namespace orvo {

enum class PictureFormat : unsigned char { Svg, Png, Pdf };
inline constexpr std::string_view kPictureFormatWords[] = {"svg", "png", "pdf"};

// The format a word ("svg", "png", "pdf") names.
std::optional<PictureFormat> pictureFormatFromWord(std::string_view word);
// The format a file name's extension names, in any letter case; none for any other name.
std::optional<PictureFormat> pictureFormatOfPath(std::string_view path);

// The drawing failed (the rasteriser's own text, or "… is not available in this build").
struct PictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Picture {
  std::string bytes;
  // What the layout left out, each naming its line.
  std::vector<Diagnostic> problems;
};

// Pixels per unit of a PNG when no scale is asked for.
inline constexpr double kPicturePixelsPerUnit = 2;

// Throws LayoutError when the diagram cannot be laid out, PictureError when it cannot be
// drawn. A PNG too large for one image is drawn at the largest scale that fits (said on
// standard error).
Picture drawPicture(std::string_view source, PictureFormat format, palette::Background background,
                    double pixelsPerUnit = kPicturePixelsPerUnit);

}  // namespace orvo
