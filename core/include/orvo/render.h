// SVG drawing of a laid-out diagram.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvo/layout.h"
#include "orvo/model.h"

namespace orvo {

// How element shapes get their drop shadow. `Filter` is the document's own form (an
// SVG filter). Rasterisers that give every filtered shape a surface of the whole
// picture take minutes on large diagrams; `Layered` draws the same shadow as a few
// translucent outlines of the shape under it, whose cost follows the shape's size.
enum class ShadowStyle : unsigned char { Filter, Layered };

struct SvgOptions {
  ShadowStyle shadows = ShadowStyle::Filter;
  // The window's marks on drillable elements (the chevron badge, the "drillable" class
  // and the `data-drill` target); a picture for a document leaves them out.
  bool drillMarks = true;
  // A colour painted under the whole picture first; none when empty.
  std::string background;
};

std::string escapeXml(std::string_view text);
std::string smoothEdgePath(const std::vector<Point>& points);
std::string renderDiagramSvg(const DiagramModel& model, const DiagramLayout& layout,
                             const SvgOptions& options = {});

}  // namespace orvo
