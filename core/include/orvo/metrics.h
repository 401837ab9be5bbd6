// Every size of the diagram picture in one place: what measuring and layout reserve,
// and what the renderer draws with. The two sets differ on purpose (the renderer's
// line steps are smaller than the measure's); neither is derived from the other.
// All lengths are px in layout units.
#pragma once

#include <cstddef>

namespace orvo::metrics {

// --- Measuring: the box an element reserves in the layout ---
inline constexpr std::size_t kWrapWidth = 26;        // characters per wrapped line of any text
inline constexpr std::size_t kMinLineChars = 18;     // shortest line the width is computed from
inline constexpr double kCharWidth = 7;              // estimated width of one character of a box
inline constexpr double kBoxTextPadding = 30;        // left plus right padding around the text
inline constexpr double kBoxMinWidth = 200;          // narrowest element box
inline constexpr double kBoxMaxWidth = 260;          // widest element box
inline constexpr double kBoxMinHeight = 70;          // lowest element box
inline constexpr double kMeasureTop = 18;            // above the name: the stereotype line
inline constexpr double kMeasureNameLine = 18;       // per name line
inline constexpr double kMeasureTechGap = 4;         // before the technology lines
inline constexpr double kMeasureTechLine = 14;       // per technology line
inline constexpr double kMeasureDescGap = 6;         // before the description lines
inline constexpr double kMeasureDescLine = 14;       // per description line
inline constexpr double kMeasureBottom = 14;         // below the last line
inline constexpr double kMeasurePersonExtra = 35;    // a person's head above its body
inline constexpr double kMeasureDatabaseExtra = 18;  // a database's top and bottom rims

// --- Edge label boxes (the layout reserves them; the renderer draws them) ---
inline constexpr double kLabelCharWidth = 6.2;        // estimated width of one label character
inline constexpr double kLabelPadding = 14;           // left plus right padding of a label box
inline constexpr double kLabelMaxWidth = 190;         // widest label box
inline constexpr std::size_t kLabelTechBrackets = 2;  // the "[" and "]" around a technology
// Characters per line of a label box: label and technology wrap at this many, so that
// every line fits the widest box (28 × 6.2 + 14 = 187.6).
inline constexpr std::size_t kLabelWrapChars =
    static_cast<std::size_t>((kLabelMaxWidth - kLabelPadding) / kLabelCharWidth);
inline constexpr double kLabelHeightWithTech = 30;  // one label and one technology line
inline constexpr double kLabelHeightReserved = 18;  // one label line, as the layout reserves it
inline constexpr double kLabelHeightDrawn = 17;     // one label line, as the renderer draws it
inline constexpr double kLabelLineStep = 12;        // each further label line adds this
inline constexpr double kLabelTechLineStep = 11;    // each further technology line adds this

// --- Layout settings ---
inline constexpr double kNodeSep = 70;   // gap between neighbouring nodes in a layer
inline constexpr double kRankSep = 110;  // gap between layers (halved for the label layers)
inline constexpr double kEdgeSep = 30;   // gap between edge bends and label boxes in a layer
inline constexpr double kMarginX = 28;   // empty margin left and right of the drawing
inline constexpr double kMarginY = 28;   // empty margin above and below the drawing
inline constexpr double kClusterPaddingTop = 36;     // frame above its members (label room)
inline constexpr double kClusterPaddingSide = 16;    // frame left and right of its members
inline constexpr double kClusterPaddingBottom = 16;  // frame below its members

// --- Document ---
inline constexpr double kFallbackWidth = 800;  // drawing size when the layout has none
inline constexpr double kFallbackHeight = 600;
inline constexpr double kTitleBand = 36;      // band above the drawing that holds the title
inline constexpr double kTitleBaseline = 22;  // title baseline from the top of the document
inline constexpr double kTitleFontSize = 15;

// --- Boundary frames ---
inline constexpr double kBoundaryRadius = 10;  // frame corner radius
inline constexpr double kBoundaryStroke = 1.4;
inline constexpr double kBoundaryLabelX = 14;  // label start from the frame's left side
inline constexpr double kBoundaryLabelY = 22;  // label baseline from the frame's top
inline constexpr double kBoundaryFontSize = 12;
inline constexpr double kBoundaryLetterSpacing = 0.5;
inline constexpr double kBoundaryDash = 7;     // frame dash length
inline constexpr double kBoundaryDashGap = 5;  // frame dash gap

// --- Edges ---
inline constexpr double kEdgeStroke = 1.4;
inline constexpr double kAsyncDash = 7;     // dash length of an async edge
inline constexpr double kAsyncDashGap = 4;  // dash gap of an async edge
inline constexpr double kArrowSize = 7;     // arrowhead width and height
inline constexpr double kArrowBox = 10;     // the arrowhead path's own coordinate box
inline constexpr double kArrowRefX = 9;     // arrowhead point that sits on the line's end
inline constexpr double kLabelBoxRadius = 3;
inline constexpr double kLabelBoxStroke = 0.8;
inline constexpr double kLabelFontSize = 10;
inline constexpr double kLabelTechFontSize = 9;
// The first label baseline below the label box's top, without and with a technology;
// further lines follow at the line steps above, the technology one label step below.
inline constexpr double kLabelFirstBaseline = 12.5;
inline constexpr double kLabelFirstBaselineWithTech = 14;

// --- Element boxes ---
inline constexpr double kBoxRadius = 6;  // corner radius of a plain box
inline constexpr double kBoxStroke = 1.4;
inline constexpr double kPersonHeadCentreY = 18;  // head centre below the box top
inline constexpr double kPersonHeadRadius = 14;
inline constexpr double kPersonBodyTop = 36;  // body top below the box top
inline constexpr double kPersonBodyRadius = 8;
inline constexpr double kDatabaseRim = 10;  // height of the top and bottom curves
inline constexpr double kDatabaseRimStroke = 1.2;
inline constexpr double kTextTop = 18;          // first baseline below the box top
inline constexpr double kPersonTextTop = 50;    // first baseline of a person
inline constexpr double kDatabaseTextTop = 32;  // first baseline of a database
inline constexpr double kStereotypeFontSize = 9.5;
inline constexpr double kStereotypeStep = 16;  // stereotype baseline to the first name line
inline constexpr double kNameFontSize = 13;
inline constexpr double kNameStep = 16;  // per name line
inline constexpr double kTechGap = 2;    // before the technology lines
inline constexpr double kTechFontSize = 10;
inline constexpr double kTechStep = 13;  // per technology line
inline constexpr double kDescGap = 4;    // before the description lines
inline constexpr double kDescFontSize = 10.5;
inline constexpr double kDescStep = 13;  // per description line

// --- Drilldown chevron, at the box's top right corner ---
inline constexpr double kChevronInset = 13;  // centre from the right side and the top
inline constexpr double kChevronRadius = 8;
inline constexpr double kChevronStroke = 1;
inline constexpr double kChevronArrowBack = 3;  // arrow's open end left of the centre
inline constexpr double kChevronArrowTip = 2;   // arrow's tip right of the centre
inline constexpr double kChevronArrowHalf = 3;  // arrow's half height
inline constexpr double kChevronArrowStroke = 1.6;

// --- Drop shadow under element shapes (the SVG filter and its raster twin) ---
inline constexpr double kShadowBlur = 1.2;      // standard deviation of the blur
inline constexpr double kShadowOffsetY = 1;     // shadow moved down by
inline constexpr double kShadowOpacity = 0.22;  // shadow alpha relative to the shape's
// The layered twin of the blur: a fill under the shape and rings around its outline,
// each ring `half` units wide on either side of the outline with the given opacity, so
// that the stacked opacities follow the blurred edge's falloff.
struct ShadowRing {
  double half;
  double opacity;
};
inline constexpr double kShadowFillOpacity = 0.07;
inline constexpr ShadowRing kShadowRings[] = {
    {0.75, 0.0447}, {1.5, 0.0253}, {2.25, 0.0098}, {3, 0.0032}};
// The filter's region in percent of the shape's box (room for the blur).
inline constexpr double kShadowRegionX = -5;
inline constexpr double kShadowRegionY = -5;
inline constexpr double kShadowRegionWidth = 110;
inline constexpr double kShadowRegionHeight = 115;

}  // namespace orvo::metrics
