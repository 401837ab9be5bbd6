// SVG drawing of a laid-out diagram.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvo/layout.h"
#include "orvo/model.h"

namespace orvo {

std::string escapeXml(std::string_view text);
std::string smoothEdgePath(const std::vector<Point>& points);
std::string renderDiagramSvg(const DiagramModel& model, const DiagramLayout& layout);

}  // namespace orvo
