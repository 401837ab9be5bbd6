#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvo/render.h"
#include "render/svg_writer.h"
#include "text/unicode.h"

namespace orvo {
namespace {

using render::SvgWriter;

constexpr double kTitleBand = 36;
constexpr std::string_view kEdgeColour = "#475569";

struct Palette {
  std::string_view fill;
  std::string_view stroke;
  std::string_view text;
  std::string_view stereotype;
};

const Palette& paletteFor(std::string_view type) {
  static const Palette kPerson{"#08427b", "#052e56", "#ffffff", "Person"};
  static const Palette kSoftwareSystem{"#1168bd", "#0b4884", "#ffffff", "Software System"};
  static const Palette kExternalSystem{"#8c8c8c", "#5f5f5f", "#ffffff", "External System"};
  static const Palette kContainer{"#438dd5", "#2e6295", "#ffffff", "Container"};
  static const Palette kComponent{"#85bbf0", "#5d82a8", "#0b3558", "Component"};
  static const Palette kDatabase{"#438dd5", "#2e6295", "#ffffff", "Database"};
  if (type == "person") return kPerson;
  if (type == "software_system") return kSoftwareSystem;
  if (type == "external_system") return kExternalSystem;
  if (type == "component") return kComponent;
  if (type == "database") return kDatabase;
  return kContainer;
}

struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    const std::hash<std::string_view> h;
    return h(p.first) * 31 + h(p.second);
  }
};

void writeDefs(SvgWriter& w) {
  w.raw(
      "<defs>\n"
      "<marker id=\"c4-arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" "
      "markerHeight=\"7\" orient=\"auto-start-reverse\"><path d=\"M 0,0 L 10,5 L 0,10 Z\" "
      "fill=\"#475569\"/></marker>\n"
      "<filter id=\"c4-shadow\" x=\"-5%\" y=\"-5%\" width=\"110%\" height=\"115%\">"
      "<feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"1.2\"/>"
      "<feOffset dx=\"0\" dy=\"1\" result=\"o\"/>"
      "<feComponentTransfer><feFuncA type=\"linear\" slope=\"0.22\"/></feComponentTransfer>"
      "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>\n"
      "</defs>\n");
}

void writeBoundary(SvgWriter& w, const DiagramElement& element, const LayoutNode& node) {
  const double left = node.x - node.width / 2;
  const double top = node.y - node.height / 2;
  w.raw("<g class=\"boundary\">\n<rect")
      .attr("x", left)
      .attr("y", top)
      .attr("width", node.width)
      .attr("height", node.height)
      .raw(
          " rx=\"10\" ry=\"10\" fill=\"none\" stroke=\"#475569\" stroke-width=\"1.4\" "
          "stroke-dasharray=\"7 5\"/>\n<text")
      .attr("x", left + 14)
      .attr("y", top + 22)
      .raw(
          " font-size=\"12\" font-weight=\"600\" fill=\"#334155\" letter-spacing=\"0.5\">"
          "«boundary»  ")
      .escaped(element.name)
      .raw("</text>\n</g>\n");
}

void writeEdgeLabel(SvgWriter& w, const DiagramRelationship& rel, Point centre) {
  const double labelChars = static_cast<double>(text::utf16_length(rel.label));
  const bool hasTech = !rel.technology.empty();
  const double techChars =
      hasTech ? static_cast<double>(text::utf16_length(rel.technology) + 2) : 0.0;
  const double bw = std::fmin(190, std::fmax(labelChars, techChars) * 6.2 + 14);
  const double bh = hasTech ? 30 : 17;
  const double lx = centre.x;
  const double ly = centre.y;
  w.raw("<g class=\"edge-label\">\n<rect")
      .attr("x", lx - bw / 2)
      .attr("y", ly - bh / 2)
      .attr("width", bw)
      .attr("height", bh)
      .raw(" rx=\"3\" fill=\"#ffffff\" stroke=\"#cbd5e1\" stroke-width=\"0.8\"/>\n<text")
      .attr("x", lx);
  if (hasTech) {
    w.attr("y", ly - 1)
        .raw(" text-anchor=\"middle\" font-size=\"10\" fill=\"#334155\" font-weight=\"500\">")
        .escaped(rel.label)
        .raw("</text>\n<text")
        .attr("x", lx)
        .attr("y", ly + 11)
        .raw(" text-anchor=\"middle\" font-size=\"9\" fill=\"#64748b\" font-style=\"italic\">[")
        .escaped(rel.technology)
        .raw("]</text>\n");
  } else {
    w.attr("y", ly + 4)
        .raw(" text-anchor=\"middle\" font-size=\"10\" fill=\"#334155\">")
        .escaped(rel.label)
        .raw("</text>\n");
  }
  w.raw("</g>\n");
}

void writeEdge(SvgWriter& w, std::string& out, const LayoutEdge& edge,
               const DiagramRelationship* rel) {
  if (edge.points.size() < 2) return;
  const bool dashed = rel != nullptr && rel->style == "dashed";
  w.raw(dashed ? "<g class=\"edge edge-async\">\n<path d=\"" : "<g class=\"edge\">\n<path d=\"");
  out += smoothEdgePath(edge.points);
  w.raw("\" fill=\"none\" stroke=\"")
      .raw(kEdgeColour)
      .raw("\" stroke-width=\"1.4\"")
      .raw(dashed ? " stroke-dasharray=\"7 4\"" : "")
      .raw(" marker-end=\"url(#c4-arrow)\"/>\n");
  if (rel != nullptr && !rel->label.empty() && edge.labelCentre) {
    writeEdgeLabel(w, *rel, *edge.labelCentre);
  }
  w.raw("</g>\n");
}

void writeTextLines(SvgWriter& w, const std::vector<std::string>& lines, double cx, double& y,
                    std::string_view style, double step) {
  for (const auto& line : lines) {
    w.raw("<text").attr("x", cx).attr("y", y).raw(" text-anchor=\"middle\"").raw(style);
    w.escaped(line).raw("</text>\n");
    y += step;
  }
}

void writeElement(SvgWriter& w, const DiagramElement& element, const LayoutNode& node,
                  const ElementMeasure* measure, const std::string* drill) {
  const Palette& pal = paletteFor(element.type);
  const double width = node.width;
  const double height = node.height;
  const double left = node.x - width / 2;
  const double top = node.y - height / 2;
  const double cx = left + width / 2;

  w.raw("<g class=\"node node-").escaped(element.type);
  if (drill != nullptr) w.raw(" drillable");
  w.raw("\"").attrText("data-id", element.id);
  if (drill != nullptr) w.attrText("data-drill", *drill);
  w.raw(">\n");

  const auto paint = [&](std::string_view strokeWidth) {
    w.attr("fill", pal.fill).attr("stroke", pal.stroke).attr("stroke-width", strokeWidth);
  };
  double y = top + 18;
  if (element.type == "database") {
    w.raw("<path d=\"M ")
        .number(left)
        .raw(" ")
        .number(top + 10)
        .raw(" Q ")
        .number(left)
        .raw(" ")
        .number(top)
        .raw(" ")
        .number(left + width / 2)
        .raw(" ")
        .number(top)
        .raw(" Q ")
        .number(left + width)
        .raw(" ")
        .number(top)
        .raw(" ")
        .number(left + width)
        .raw(" ")
        .number(top + 10)
        .raw(" L ")
        .number(left + width)
        .raw(" ")
        .number(top + height - 10)
        .raw(" Q ")
        .number(left + width)
        .raw(" ")
        .number(top + height)
        .raw(" ")
        .number(left + width / 2)
        .raw(" ")
        .number(top + height)
        .raw(" Q ")
        .number(left)
        .raw(" ")
        .number(top + height)
        .raw(" ")
        .number(left)
        .raw(" ")
        .number(top + height - 10)
        .raw(" Z\"");
    paint("1.4");
    w.raw(" filter=\"url(#c4-shadow)\"/>\n<ellipse")
        .attr("cx", left + width / 2)
        .attr("cy", top + 10)
        .attr("rx", width / 2)
        .raw(" ry=\"10\" fill=\"rgba(255,255,255,0.12)\"")
        .attr("stroke", pal.stroke)
        .raw(" stroke-width=\"1.2\"/>\n");
    y = top + 32;
  } else if (element.type == "person") {
    w.raw("<circle").attr("cx", left + width / 2).attr("cy", top + 18).raw(" r=\"14\"");
    paint("1.4");
    w.raw(" filter=\"url(#c4-shadow)\"/>\n<rect")
        .attr("x", left)
        .attr("y", top + 36)
        .attr("width", width)
        .attr("height", height - 36)
        .raw(" rx=\"8\" ry=\"8\"");
    paint("1.4");
    w.raw(" filter=\"url(#c4-shadow)\"/>\n");
    y = top + 50;
  } else {
    w.raw("<rect")
        .attr("x", left)
        .attr("y", top)
        .attr("width", width)
        .attr("height", height)
        .raw(" rx=\"6\" ry=\"6\"");
    paint("1.4");
    w.raw(" filter=\"url(#c4-shadow)\"/>\n");
  }

  w.raw("<text")
      .attr("x", cx)
      .attr("y", y)
      .raw(" text-anchor=\"middle\" font-size=\"9.5\" font-style=\"italic\"")
      .attr("fill", pal.text)
      .raw(" fill-opacity=\"0.75\">«")
      .raw(pal.stereotype)
      .raw("»</text>\n");
  y += 16;
  if (measure != nullptr) {
    std::string style;
    style.reserve(64);
    style.append(" font-size=\"13\" font-weight=\"700\" fill=\"").append(pal.text).append("\">");
    writeTextLines(w, measure->nameLines, cx, y, style, 16);
    if (!measure->techLines.empty()) {
      y += 2;
      style.assign(" font-size=\"10\" fill=\"").append(pal.text).append("\" fill-opacity=\"0.9\">");
      writeTextLines(w, measure->techLines, cx, y, style, 13);
    }
    if (!measure->descLines.empty()) {
      y += 4;
      style.assign(" font-size=\"10.5\" fill=\"")
          .append(pal.text)
          .append("\" fill-opacity=\"0.95\">");
      writeTextLines(w, measure->descLines, cx, y, style, 13);
    }
  }

  if (drill != nullptr) {
    const double cx2 = left + width - 13;
    const double cy2 = top + 13;
    w.raw("<g class=\"drill-chevron\" pointer-events=\"none\">\n<circle")
        .attr("cx", cx2)
        .attr("cy", cy2)
        .raw(" r=\"8\" fill=\"rgba(255,255,255,0.28)\"")
        .attr("stroke", pal.text)
        .raw(" stroke-width=\"1\" stroke-opacity=\"0.5\"/>\n<path d=\"M ")
        .number(cx2 - 3)
        .raw(" ")
        .number(cy2 - 3)
        .raw(" L ")
        .number(cx2 + 2)
        .raw(" ")
        .number(cy2)
        .raw(" L ")
        .number(cx2 - 3)
        .raw(" ")
        .number(cy2 + 3)
        .raw("\" fill=\"none\"")
        .attr("stroke", pal.text)
        .raw(
            " stroke-width=\"1.6\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
            "</g>\n");
  }
  w.raw("</g>\n");
}

}  // namespace

std::string smoothEdgePath(const std::vector<Point>& points) {
  std::string out;
  const std::size_t n = points.size();
  if (n < 2) return out;
  out.reserve(n * 28);
  const auto point = [&out](double x, double y) {
    render::appendFixed1(out, x);
    out += ',';
    render::appendFixed1(out, y);
  };
  out += "M ";
  point(points[0].x, points[0].y);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Point& p = points[i];
    const Point& next = points[i + 1];
    out += " Q ";
    point(p.x, p.y);
    out += ' ';
    point((p.x + next.x) / 2, (p.y + next.y) / 2);
  }
  out += " L ";
  point(points[n - 1].x, points[n - 1].y);
  return out;
}

std::string renderDiagramSvg(const DiagramModel& model, const DiagramLayout& layout) {
  const bool usable = std::isfinite(layout.width) && layout.width > 0 &&
                      std::isfinite(layout.height) && layout.height > 0;
  const double W = usable ? std::ceil(layout.width) : 800;
  const double H = usable ? std::ceil(layout.height) : 600;
  const double T = H + kTitleBand;

  std::string out;
  out.reserve(2048 + model.elements.size() * 1200 + layout.edges.size() * 700);
  SvgWriter w(out);

  w.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ")
      .number(W)
      .raw(" ")
      .number(T)
      .raw("\"")
      .attr("width", W)
      .attr("height", T)
      .raw(
          " font-family=\"Inter, -apple-system, Segoe UI, Roboto, sans-serif\" "
          "preserveAspectRatio=\"xMidYMid meet\">\n");
  writeDefs(w);
  if (!model.title.empty()) {
    w.raw("<text")
        .attr("x", W / 2)
        .raw(
            " y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"700\" "
            "fill=\"#737373\">")
        .escaped(model.title)
        .raw("</text>\n");
  }
  w.raw("<g transform=\"translate(0, 36)\">\n");

  for (const auto& element : model.elements) {
    if (!element.isBoundary) continue;
    if (const LayoutNode* node = layout.node(element.id)) writeBoundary(w, element, *node);
  }

  if (!layout.edges.empty()) {
    std::unordered_map<std::pair<std::string_view, std::string_view>, const DiagramRelationship*,
                       PairHash>
        firstRelationship;
    firstRelationship.reserve(model.relationships.size());
    for (const auto& rel : model.relationships)
      firstRelationship.emplace(
          std::make_pair(std::string_view(rel.from), std::string_view(rel.to)), &rel);
    for (const auto& edge : layout.edges) {
      const auto it = firstRelationship.find({edge.source, edge.target});
      writeEdge(w, out, edge, it == firstRelationship.end() ? nullptr : it->second);
    }
  }

  std::unordered_map<std::string_view, const std::string*> drills;
  drills.reserve(model.drilldowns.size());
  for (const auto& [id, target] : model.drilldowns) drills[id] = &target;
  for (const auto& element : model.elements) {
    if (element.isBoundary) continue;
    const LayoutNode* node = layout.node(element.id);
    if (node == nullptr) continue;
    const auto measure = layout.measures.find(element.id);
    const auto drill = drills.find(element.id);
    writeElement(w, element, *node, measure == layout.measures.end() ? nullptr : &measure->second,
                 drill == drills.end() ? nullptr : drill->second);
  }

  w.raw("</g>\n</svg>\n");
  return out;
}

}  // namespace orvo
