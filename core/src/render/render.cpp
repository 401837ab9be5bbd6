/*
 * Turns a diagram model and its computed layout into one SVG document, held in a single string
 * that grows from front to back. renderDiagramSvg drives the work: it writes the header and shared
 * definitions, then background and title, then a shifted group holding boundaries, edges and nodes
 * in that order. SVG paints later elements over earlier ones, so this call order is also the
 * stacking order. The helpers receive an SvgWriter bound to that string and append to it as they
 * go. Elements are matched with layout data by id, relationships with edges by their two end ids,
 * and whatever has no layout node is left out.
 */
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvo/metrics.h"
#include "orvo/palette.h"
#include "orvo/render.h"
#include "render/svg_writer.h"
#include "text/unicode.h"

namespace orvo {
namespace {

using render::SvgWriter;
namespace m = metrics;
namespace colour = palette;

// The standard library has no hash for pairs. Multiplying the first hash by 31 makes the order
// count, so A to B and B to A normally get different hashes.
struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    const std::hash<std::string_view> h;
    return h(p.first) * 31 + h(p.second);
  }
};

// ` name="N%"`.
void percentAttr(SvgWriter& w, std::string_view name, double value) {
  w.raw(" ").raw(name).raw("=\"").number(value).raw("%\"");
}

// The two ids defined here, c4-arrow and c4-shadow, are referenced by writeEdge and writeElement,
// so a rename has to be made in both places. The block doesn't depend on the shadow style: the
// filter is defined even when no shape uses it.
void writeDefs(SvgWriter& w) {
  const double box = m::kArrowBox;
  w.raw("<defs>\n<marker id=\"c4-arrow\" viewBox=\"0 0 ")
      .number(box)
      .raw(" ")
      .number(box)
      .raw("\"")
      .attr("refX", m::kArrowRefX)
      .attr("refY", box / 2)
      .attr("markerWidth", m::kArrowSize)
      .attr("markerHeight", m::kArrowSize)
      .raw(" orient=\"auto-start-reverse\"><path d=\"M 0,0 L ")
      .number(box)
      .raw(",")
      .number(box / 2)
      .raw(" L 0,")
      .number(box)
      .raw(" Z\" fill=\"")
      .raw(colour::kEdge)
      .raw("\"/></marker>\n<filter id=\"c4-shadow\"");
  // These percentages are relative to the bounding box of the shape being filtered. The region has
  // to extend past the shape, since blur falling outside it is cut off.
  percentAttr(w, "x", m::kShadowRegionX);
  percentAttr(w, "y", m::kShadowRegionY);
  percentAttr(w, "width", m::kShadowRegionWidth);
  percentAttr(w, "height", m::kShadowRegionHeight);
  // The steps are chained by position: a primitive without an `in` takes the result of the one
  // before it. The shape's alpha is blurred, moved down and faded; the empty feMergeNode picks up
  // that faded shadow, and SourceGraphic is merged after it so that the shape lies on top.
  w.raw("><feGaussianBlur in=\"SourceAlpha\"")
      .attr("stdDeviation", m::kShadowBlur)
      .raw("/><feOffset dx=\"0\"")
      .attr("dy", m::kShadowOffsetY)
      .raw(" result=\"o\"/><feComponentTransfer><feFuncA type=\"linear\"")
      .attr("slope", m::kShadowOpacity)
      .raw(
          "/></feComponentTransfer>"
          "<feMerge><feMergeNode/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>\n"
          "</defs>\n");
}

// ` stroke-dasharray="dash gap"`.
void dashAttr(SvgWriter& w, double dash, double gap) {
  w.raw(" stroke-dasharray=\"").number(dash).raw(" ").number(gap).raw("\"");
}

void writeBoundary(SvgWriter& w, const DiagramElement& element, const LayoutNode& node) {
  // Layout nodes give their centre, while an SVG rect is placed by its top left corner. A node at
  // x 100 with width 60 starts at 70.
  const double left = node.x - node.width / 2;
  const double top = node.y - node.height / 2;
  w.raw("<g class=\"boundary\">\n<rect")
      .attr("x", left)
      .attr("y", top)
      .attr("width", node.width)
      .attr("height", node.height)
      .attr("rx", m::kBoundaryRadius)
      .attr("ry", m::kBoundaryRadius)
      .raw(" fill=\"none\"")
      .attr("stroke", colour::kBoundaryFrame)
      .attr("stroke-width", m::kBoundaryStroke);
  dashAttr(w, m::kBoundaryDash, m::kBoundaryDashGap);
  w.raw("/>\n<text")
      .attr("x", left + m::kBoundaryLabelX)
      .attr("y", top + m::kBoundaryLabelY)
      .attr("font-size", m::kBoundaryFontSize)
      .raw(" font-weight=\"600\"")
      .attr("fill", colour::kBoundaryLabel)
      .attr("letter-spacing", m::kBoundaryLetterSpacing)
      .raw(">«boundary»  ")
      .escaped(element.name)
      .raw("</text>\n</g>\n");
}

// The label box and its lines: the label's lines, then the technology's one label
// step below, all centred on the label centre.
void writeEdgeLabel(SvgWriter& w, const DiagramRelationship& rel, Point centre) {
  // The text is measured again here because the layout edge supplies just the label's centre; the
  // box size and the line breaks both come from this one result.
  const LabelMeasure label = measureLabel(rel.label, rel.technology);
  const bool hasTech = !label.techLines.empty();
  const double bw = label.width;
  // The box is drawn half a unit lower than reserved without a technology.
  const double bh =
      hasTech ? label.height : label.height - m::kLabelHeightReserved + m::kLabelHeightDrawn;
  const double lx = centre.x;
  const double top = centre.y - bh / 2;
  w.raw("<g class=\"edge-label\">\n<rect")
      .attr("x", lx - bw / 2)
      .attr("y", top)
      .attr("width", bw)
      .attr("height", bh)
      .attr("rx", m::kLabelBoxRadius)
      .attr("fill", colour::kLabelBoxFill)
      .attr("stroke", colour::kLabelBoxStroke)
      .attr("stroke-width", m::kLabelBoxStroke)
      .raw("/>\n");
  // From here on y is a text baseline, not a top edge. It moves down after each line, so the
  // technology lines continue from where the label lines stopped.
  double y = top + (hasTech ? m::kLabelFirstBaselineWithTech : m::kLabelFirstBaseline);
  for (const std::string& line : label.labelLines) {
    w.raw("<text")
        .attr("x", lx)
        .attr("y", y)
        .raw(" text-anchor=\"middle\"")
        .attr("font-size", m::kLabelFontSize)
        .attr("fill", colour::kLabelText);
    if (hasTech) w.raw(" font-weight=\"500\"");
    w.raw(">").escaped(line).raw("</text>\n");
    y += m::kLabelLineStep;
  }
  for (const std::string& line : label.techLines) {
    w.raw("<text")
        .attr("x", lx)
        .attr("y", y)
        .raw(" text-anchor=\"middle\"")
        .attr("font-size", m::kLabelTechFontSize)
        .attr("fill", colour::kLabelTechnology)
        .raw(" font-style=\"italic\">")
        .escaped(line)
        .raw("</text>\n");
    y += m::kLabelTechLineStep;
  }
  w.raw("</g>\n");
}

// The path data of smoothEdgePath, appended to the document in place.
void appendSmoothEdgePath(std::string& out, const std::vector<Point>& points) {
  const std::size_t n = points.size();
  // With fewer than two points nothing is appended, not even the M command.
  if (n < 2) return;
  const auto point = [&out](double x, double y) {
    render::appendFixed1(out, x);
    out += ',';
    render::appendFixed1(out, y);
  };
  out += "M ";
  point(points[0].x, points[0].y);
  // Inner points become control points, and each curve ends halfway to the next point. At that
  // midpoint the curve runs along the segment between the two points, which is also how the
  // following piece starts, so the pieces join without a corner. The points (0,0), (10,0), (10,10)
  // give "M 0.0,0.0 Q 10.0,0.0 10.0,5.0 L 10.0,10.0". With two points the loop is skipped and a
  // straight line remains.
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
}

// `out` must be the very string that `w` writes to: the path data is appended to it directly,
// between the opening of the d attribute and its closing quote. A null `rel` is allowed and gives
// a solid line without a label.
void writeEdge(SvgWriter& w, std::string& out, const LayoutEdge& edge,
               const DiagramRelationship* rel) {
  // An edge without a drawable line is skipped whole, including its label, so no empty group is
  // left behind.
  if (edge.points.size() < 2) return;
  const bool dashed = rel != nullptr && rel->style == RelationshipStyle::Dashed;
  w.raw(dashed ? "<g class=\"edge edge-async\">\n<path d=\"" : "<g class=\"edge\">\n<path d=\"");
  appendSmoothEdgePath(out, edge.points);
  w.raw("\" fill=\"none\"").attr("stroke", colour::kEdge).attr("stroke-width", m::kEdgeStroke);
  if (dashed) dashAttr(w, m::kAsyncDash, m::kAsyncDashGap);
  w.raw(" marker-end=\"url(#c4-arrow)\"/>\n");
  if (rel != nullptr && !rel->label.empty() && edge.labelCentre) {
    writeEdgeLabel(w, *rel, *edge.labelCentre);
  }
  w.raw("</g>\n");
}

// Starts a text style with ` font-size="N`; the caller closes the quote.
std::string& fontStyle(std::string& style, double size) {
  // assign drops the previous content, which lets writeElement reuse one string for its successive
  // text styles.
  style.assign(" font-size=\"");
  render::appendNumber(style, size);
  return style;
}

// `y` is taken by reference and is left one step below the last line, ready for the next block;
// with no lines it stays unchanged. `style` has to end with the tag's closing bracket, because the
// line's text follows it directly.
void writeTextLines(SvgWriter& w, const std::vector<std::string>& lines, double cx, double& y,
                    std::string_view style, double step) {
  for (const auto& line : lines) {
    w.raw("<text").attr("x", cx).attr("y", y).raw(" text-anchor=\"middle\"").raw(style);
    w.escaped(line).raw("</text>\n");
    y += step;
  }
}

// `measure` and `drill` may be null. Without a measure the stereotype is the one text drawn;
// without a drill target the class, the data attribute and the chevron are all omitted.
void writeElement(SvgWriter& w, const DiagramElement& element, const LayoutNode& node,
                  const ElementMeasure* measure, const std::string* drill, ShadowStyle shadows) {
  const colour::ElementColours& pal = colour::forType(element.type);
  const double width = node.width;
  const double height = node.height;
  const double left = node.x - width / 2;
  const double top = node.y - height / 2;
  // Computed from `left` with the same expression the shapes below use for their centre, so text
  // and shape get identical values even where rounding makes them differ slightly from node.x.
  const double cx = left + width / 2;

  w.raw("<g class=\"node node-").raw(toString(element.type));
  if (drill != nullptr) w.raw(" drillable");
  w.raw("\"").attrText("data-id", element.id);
  if (drill != nullptr) w.attrText("data-drill", *drill);
  w.raw(">\n");

  // Each shadowed shape: its geometry is written once into `shape` (tag and
  // geometry attributes), then drawn with its shadow and paint.
  std::string shape;
  // `g` fills the `shape` buffer while `w` writes to the document. The tag in the buffer is left
  // open, so each copy can be given its own paint attributes before it is closed.
  SvgWriter g(shape);
  const auto drawShape = [&] {
    // The layered shadow needs no filter: translucent copies are stacked under the shape, first a
    // filled one, then outlines of various widths. They name no colour themselves and inherit it
    // from the group, which also shifts them down together.
    if (shadows == ShadowStyle::Layered) {
      w.raw("<g")
          .attr("fill", colour::kShadow)
          .attr("stroke", colour::kShadow)
          .raw(" transform=\"translate(0, ")
          .number(m::kShadowOffsetY)
          .raw(")\">\n")
          .raw(shape)
          .attr("fill-opacity", m::kShadowFillOpacity)
          .raw(" stroke=\"none\"/>\n");
      // A stroke is centred on the outline, so a ring reaching 3 units outwards needs a stroke
      // width of 6.
      for (const m::ShadowRing& ring : m::kShadowRings)
        w.raw(shape)
            .raw(" fill=\"none\"")
            .attr("stroke-width", 2 * ring.half)
            .attr("stroke-opacity", ring.opacity)
            .raw("/>\n");
      w.raw("</g>\n");
    }
    w.raw(shape)
        .attr("fill", pal.fill)
        .attr("stroke", pal.stroke)
        .attr("stroke-width", m::kBoxStroke);
    if (shadows == ShadowStyle::Filter) w.raw(" filter=\"url(#c4-shadow)\"");
    w.raw("/>\n");
    // Needed because a person is drawn as two shapes: without the reset, the body's markup would
    // start with the head's unclosed tag.
    shape.clear();
  };
  const double rim = m::kDatabaseRim;
  // The first baseline for a plain box; the database and person branches replace it.
  double y = top + m::kTextTop;
  if (element.type == ElementType::Database) {
    // The outline starts at the left rim and runs clockwise, with the box corners as control
    // points, so the bulges stay within the node's box. For a box of 100 by 80 at the origin and a
    // rim of 10 it reads M 0 10 Q 0 0 50 0 Q 100 0 100 10 L 100 70 Q 100 80 50 80 Q 0 80 0 70 Z.
    g.raw("<path d=\"M ")
        .number(left)
        .raw(" ")
        .number(top + rim)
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
        .number(top + rim)
        .raw(" L ")
        .number(left + width)
        .raw(" ")
        .number(top + height - rim)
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
        .number(top + height - rim)
        .raw(" Z\"");
    drawShape();
    // The lid comes after drawShape so that it covers the top of the body, and it gets no shadow
    // of its own. Centred one rim below the top with that same vertical radius, it just touches
    // the top of the box.
    w.raw("<ellipse")
        .attr("cx", left + width / 2)
        .attr("cy", top + rim)
        .attr("rx", width / 2)
        .attr("ry", rim)
        .attr("fill", colour::kDatabaseRimFill)
        .attr("stroke", pal.stroke)
        .attr("stroke-width", m::kDatabaseRimStroke)
        .raw("/>\n");
    y = top + m::kDatabaseTextTop;
  } else if (element.type == ElementType::Person) {
    g.raw("<circle")
        .attr("cx", left + width / 2)
        .attr("cy", top + m::kPersonHeadCentreY)
        .attr("r", m::kPersonHeadRadius);
    drawShape();
    // Drawn after the head, so the body and its shadow cover the head wherever they overlap. Its
    // height is reduced by its offset, which puts its lower edge on the bottom of the node's box.
    g.raw("<rect")
        .attr("x", left)
        .attr("y", top + m::kPersonBodyTop)
        .attr("width", width)
        .attr("height", height - m::kPersonBodyTop)
        .attr("rx", m::kPersonBodyRadius)
        .attr("ry", m::kPersonBodyRadius);
    drawShape();
    y = top + m::kPersonTextTop;
  } else {
    g.raw("<rect")
        .attr("x", left)
        .attr("y", top)
        .attr("width", width)
        .attr("height", height)
        .attr("rx", m::kBoxRadius)
        .attr("ry", m::kBoxRadius);
    drawShape();
  }

  w.raw("<text")
      .attr("x", cx)
      .attr("y", y)
      .raw(" text-anchor=\"middle\"")
      .attr("font-size", m::kStereotypeFontSize)
      .raw(" font-style=\"italic\"")
      .attr("fill", pal.text)
      .raw(" fill-opacity=\"0.75\">«")
      .raw(pal.stereotype)
      .raw("»</text>\n");
  y += m::kStereotypeStep;
  if (measure != nullptr) {
    std::string style;
    style.reserve(64);
    // fontStyle leaves the size's quote open, which is why the appended text begins with a quote.
    fontStyle(style, m::kNameFontSize).append("\" font-weight=\"700\" fill=\"");
    style.append(pal.text).append("\">");
    writeTextLines(w, measure->nameLines, cx, y, style, m::kNameStep);
    // The gap is added just when there are technology lines, so an element without them leaves no
    // hole above its description.
    if (!measure->techLines.empty()) {
      y += m::kTechGap;
      fontStyle(style, m::kTechFontSize).append("\" fill=\"");
      style.append(pal.text).append("\" fill-opacity=\"0.9\">");
      writeTextLines(w, measure->techLines, cx, y, style, m::kTechStep);
    }
    if (!measure->descLines.empty()) {
      y += m::kDescGap;
      fontStyle(style, m::kDescFontSize).append("\" fill=\"");
      style.append(pal.text).append("\" fill-opacity=\"0.95\">");
      writeTextLines(w, measure->descLines, cx, y, style, m::kDescStep);
    }
  }

  if (drill != nullptr) {
    const double cx2 = left + width - m::kChevronInset;
    const double cy2 = top + m::kChevronInset;
    const double back = m::kChevronArrowBack, half = m::kChevronArrowHalf;
    // The chevron sits at equal distances from the top and right edges. Its pointer events are off
    // so that a click on it reaches what lies beneath instead of stopping at the mark.
    w.raw("<g class=\"drill-chevron\" pointer-events=\"none\">\n<circle")
        .attr("cx", cx2)
        .attr("cy", cy2)
        .attr("r", m::kChevronRadius)
        .attr("fill", colour::kChevronFill)
        .attr("stroke", pal.text)
        .attr("stroke-width", m::kChevronStroke)
        .raw(" stroke-opacity=\"0.5\"/>\n<path d=\"M ")
        .number(cx2 - back)
        .raw(" ")
        .number(cy2 - half)
        .raw(" L ")
        .number(cx2 + m::kChevronArrowTip)
        .raw(" ")
        .number(cy2)
        .raw(" L ")
        .number(cx2 - back)
        .raw(" ")
        .number(cy2 + half)
        .raw("\" fill=\"none\"")
        .attr("stroke", pal.text)
        .attr("stroke-width", m::kChevronArrowStroke)
        .raw(
            " stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
            "</g>\n");
  }
  w.raw("</g>\n");
}

}  // namespace

std::string smoothEdgePath(const std::vector<Point>& points) {
  std::string out;
  // An estimate to save reallocations, not a limit; the string still grows if the coordinates are
  // longer.
  out.reserve(points.size() * 28);
  appendSmoothEdgePath(out, points);
  return out;
}

std::string renderDiagramSvg(const DiagramModel& model, const DiagramLayout& layout,
                             const SvgOptions& options) {
  // One bad dimension, be it NaN, infinite, zero or negative, replaces both with the fallback
  // size, so the viewBox can't receive such a value.
  const bool usable = std::isfinite(layout.width) && layout.width > 0 &&
                      std::isfinite(layout.height) && layout.height > 0;
  // Rounded up so that a fractional layout isn't cut at the edge: 812.3 becomes 813. The title
  // band is then added to the height, whether or not there is a title.
  const double W = usable ? std::ceil(layout.width) : m::kFallbackWidth;
  const double H = usable ? std::ceil(layout.height) : m::kFallbackHeight;
  const double T = H + m::kTitleBand;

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
  if (!options.background.empty()) {
    // Written before the title and the diagram so that it lies behind them; an empty background
    // leaves the document transparent.
    w.raw("<rect width=\"100%\" height=\"100%\"").attrText("fill", options.background).raw("/>\n");
  }
  if (!model.title.empty()) {
    w.raw("<text")
        .attr("x", W / 2)
        .attr("y", m::kTitleBaseline)
        .raw(" text-anchor=\"middle\"")
        .attr("font-size", m::kTitleFontSize)
        .raw(" font-weight=\"700\"")
        .attr("fill", colour::kTitle)
        .raw(">")
        .escaped(model.title)
        .raw("</text>\n");
  }
  // Layout coordinates start below the title band, so this group shifts them instead of each
  // drawing function adding the offset. It stays open until the end of the document.
  w.raw("<g transform=\"translate(0, ").number(m::kTitleBand).raw(")\">\n");

  for (const auto& element : model.elements) {
    if (!element.isBoundary) continue;
    if (const LayoutNode* node = layout.node(element.id)) writeBoundary(w, element, *node);
  }

  if (!layout.edges.empty()) {
    // The keys are views into the model's strings, so the map must not outlive the model.
    std::unordered_map<std::pair<std::string_view, std::string_view>, const DiagramRelationship*,
                       PairHash>
        firstRelationship;
    firstRelationship.reserve(model.relationships.size());
    // emplace keeps an existing entry, so of several relationships with the same ends the first
    // one supplies the style and label for each matching edge.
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
  // Assignment overwrites, so a repeated id would end up with its last target, unlike the
  // relationships above.
  for (const auto& [id, target] : model.drilldowns) drills[id] = &target;
  for (const auto& element : model.elements) {
    if (element.isBoundary) continue;
    const LayoutNode* node = layout.node(element.id);
    if (node == nullptr) continue;
    const auto measure = layout.measures.find(element.id);
    // With drill marks switched off the lookup is treated as a miss, and the element is drawn like
    // one without a drilldown.
    const auto drill = options.drillMarks ? drills.find(element.id) : drills.end();
    writeElement(w, element, *node, measure == layout.measures.end() ? nullptr : &measure->second,
                 drill == drills.end() ? nullptr : drill->second, options.shadows);
  }

  w.raw("</g>\n</svg>\n");
  return out;
}

}  // namespace orvo
