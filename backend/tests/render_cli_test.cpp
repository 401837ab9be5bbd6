/*
 * Runs the render command in-process and checks the SVG, PNG and PDF it produces, along with its
 * messages and exit codes. Most expected values come from parsing and laying out the same text
 * directly, so the tests follow the layout instead of fixed coordinates. PNG files are decoded
 * again and sampled at points computed from the layout. The document is 36 units taller than the
 * layout and its content sits 36 units lower, so a layout point (x, y) is found at pixel (scale *
 * x, scale * (y + 36)), with a default scale of 2.
 */
#include "cli/render_cli.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"
#include "support/cli_capture.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

using testing::CliRun;

CliRun run(const std::vector<std::string>& args) { return testing::capture(run_render_cli, args); }

std::string slurp(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line ends, which would spoil the byte comparisons.
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A colour with a tolerant comparison: 0xdd equals anything from 0xdb to 0xdf. An expected
// inequality therefore needs at least one channel to differ by more than 2.
struct Rgb {
  int r, g, b;
  // Compositing may round a channel either way.
  bool operator==(const Rgb& o) const {
    return std::abs(r - o.r) <= 2 && std::abs(g - o.g) <= 2 && std::abs(b - o.b) <= 2;
  }
};

// GoogleTest prints the values of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// Decodes a PNG through cairo and reads single pixels of it.
class Png {
 public:
  // On failure cairo returns a surface in an error state, not a null pointer. The destructor can
  // thus release it without a check, but callers must ask ok() before reading pixels.
  explicit Png(const std::string& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Rows are stride bytes apart, which may be more than four times the width. Cairo stores a pixel
  // as a 32-bit number in native byte order with alpha on top, so shifting the copied number works
  // on either byte order. In RGB24 the top byte is unused, hence the fixed 255.
  int alphaAt(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px;
    std::memcpy(&px, row + x * 4, 4);
    return cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24
               ? 255
               : static_cast<int>(px >> 24);
  }
  // Cairo's colours are premultiplied by alpha and are returned as stored, so a fully transparent
  // pixel reads as black. Compare colours only where the pixel is opaque.
  Rgb at(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px;
    std::memcpy(&px, row + x * 4, 4);
    return {static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff),
            static_cast<int>(px & 0xff)};
  }

 private:
  cairo_surface_t* surface_;
};

constexpr const char* kDiagram =
    "title Shop\n"
    "person user \"Customer\"\n"
    "container api \"API\" \"Go\"\n"
    "user -> api \"uses\" \"HTTPS\"\n";

// As the input is written into the folder while the fixture is built, the folder must be declared
// first.
class RenderCli : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string input = dir.write("shop.c4", kDiagram).string();
  // Only builds the path. No file is created, which lets tests check that a refused command left
  // none behind.
  std::string out(const std::string& name) const { return (dir.path() / name).string(); }
};

TEST_F(RenderCli, SvgToStdoutAndToFileIsTheRenderedDocument) {
  const DiagramModel model = parseDiagram(kDiagram);
  const std::string expected = renderDiagramSvg(model, layoutDiagram(model));
  // Stdout is the default and can also be named "-", and the option may stand before or after the
  // input. All three forms must give the same bytes.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{input}, {input, "-o", "-"}, {"-o", "-", input}}) {
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  const CliRun r = run({input, "-o", out("shop.svg")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(out("shop.svg")), expected);
}

TEST_F(RenderCli, PngIsTwicePixelsOverGreyWithTheBoxesDrawn) {
  const DiagramModel model = parseDiagram(kDiagram);
  const DiagramLayout layout = layoutDiagram(model);
  // The second name shows that the format is chosen from the extension whatever its case.
  for (const char* name : {"shop.png", "SHOP.PNG"}) {
    const CliRun r = run({input, "-o", out(name)});
    ASSERT_EQ(r.code, 0) << r.err;
    Png png(out(name));
    ASSERT_TRUE(png.ok());
    // The size is rounded up to whole units before doubling: a layout 300.2 wide gives 301 units
    // and 602 pixels, not 601.
    EXPECT_EQ(png.width(), 2 * static_cast<int>(std::ceil(layout.width)));
    EXPECT_EQ(png.height(), 2 * (static_cast<int>(std::ceil(layout.height)) + 36));
    EXPECT_EQ(png.at(0, 0), (Rgb{0xdd, 0xdd, 0xdd}));
    EXPECT_EQ(png.at(png.width() - 1, png.height() - 1), (Rgb{0xdd, 0xdd, 0xdd}));
    // Just inside the left edge of the container box, on its middle line.
    const LayoutNode& api = layout.nodes.at("api");
    // A node's x and y are its centre, so half the width is taken off to reach the left edge. Six
    // units further in, the sample is clear of the border.
    const int x = static_cast<int>(2 * (api.x - api.width / 2 + 6));
    const int y = static_cast<int>(2 * (api.y + 36));
    EXPECT_EQ(png.at(x, y), (Rgb{0x43, 0x8d, 0xd5}));
    // The shadow: just below the box's bottom edge the grey is darker, and it fades
    // out a few units further down.
    const int below = static_cast<int>(2 * (api.y + api.height / 2 + 36 + 1.5));
    // A quarter of the width off the centre keeps the sample away from the middle of the box and
    // from its corners.
    const int cx = static_cast<int>(2 * (api.x - api.width / 4));
    // The margin of 8 is well beyond the tolerance of Rgb, so rounding alone cannot pass for a
    // shadow.
    EXPECT_LT(png.at(cx, below).r, 0xdd - 8) << png.at(cx, below);
    // 12 pixels are 6 units, which puts this sample 7.5 units below the box, where plain
    // background must be back.
    EXPECT_EQ(png.at(cx, below + 2 * 6), (Rgb{0xdd, 0xdd, 0xdd}));
  }
}

TEST_F(RenderCli, ScaleSetsPixelsPerUnitAndTooLargeFallsBackToTheLargestThatFits) {
  const DiagramModel model = parseDiagram(kDiagram);
  const DiagramLayout layout = layoutDiagram(model);
  // Kept in units, with the extra 36 included, so that both sides can simply be multiplied by a
  // scale.
  const double w = std::ceil(layout.width), h = std::ceil(layout.height) + 36;
  for (const double scale : {1.0, 0.5, 3.0}) {
    const CliRun r = run({input, "--scale", std::to_string(scale), "-o", out("s.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    // A picture that fits is drawn at the requested scale without any remark.
    EXPECT_EQ(r.err, "");
    Png png(out("s.png"));
    ASSERT_TRUE(png.ok());
    // The pixel count is rounded to the nearest: 301 units at 0.5 are 150.5 and become 151.
    EXPECT_EQ(png.width(), std::lround(w * scale)) << scale;
    EXPECT_EQ(png.height(), std::lround(h * scale)) << scale;
  }
  // 100 px per unit is far past one image: it is drawn smaller, and stderr says so.
  const CliRun r = run({input, "-o", out("big.png"), "--scale", "100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("too large for one image"), std::string::npos) << r.err;
  Png png(out("big.png"));
  ASSERT_TRUE(png.ok());
  // The longest side a cairo image surface can have.
  EXPECT_LE(png.width(), 32767);
  EXPECT_LE(png.height(), 32767);
  const double pixels = static_cast<double>(png.width()) * png.height();
  // A second limit, on the area: 1 << 27 is 134,217,728 pixels, or 512 MiB at four bytes each. A
  // square picture would reach it at about 11,585 pixels a side, long before the side limit.
  EXPECT_LE(pixels, 1 << 27);
  EXPECT_GT(pixels, 0.99 * (1 << 27));  // the largest that fits, not just any
  // Both sides must have shrunk by the same factor, or the picture would be distorted.
  EXPECT_NEAR(png.width() / w, png.height() / h, 0.01);
  // Drawn in many bands: boxes far down the picture are there as well.
  const double scale = png.width() / w;
  // The scale is taken from the finished picture, since the requested 100 was not used. The boxes
  // differ in colour by type, so the test asks only that each sample is not background.
  for (const auto& [id, node] : layout.nodes) {
    const int x = static_cast<int>(scale * (node.x - node.width / 2 + 6));
    const int y = static_cast<int>(scale * (node.y + 36));
    EXPECT_NE(png.at(x, y), (Rgb{0xdd, 0xdd, 0xdd})) << id << " at " << y << " of " << png.height();
  }
}

// Control characters are valid in .c4 texts but not in XML: the document stays
// well-formed, so the diagram still exports.
TEST_F(RenderCli, ControlCharactersInTextsStillExport) {
  const std::string odd =
      dir.write("odd.c4", "title T\x01itle\ncontainer a \"A\x02\x1f\" \"Go\x7f\"\n").string();
  const CliRun svg = run({odd});
  ASSERT_EQ(svg.code, 0) << svg.err;
  // A control character is replaced by its picture, found at U+2400 plus its code: 0x02 becomes
  // U+2402 and 0x1F becomes U+241F.
  EXPECT_NE(svg.out.find("A\u2402\u241f"), std::string::npos);
  for (const char* name : {"odd.png", "odd.pdf"}) {
    const CliRun r = run({odd, "-o", out(name)});
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    // A low bound that catches an empty or broken-off file without fixing the exact size.
    EXPECT_GT(std::filesystem::file_size(out(name)), 100u) << name;
  }
}

TEST_F(RenderCli, EmptyDiagramUsesTheFallbackSize) {
  const std::string empty = dir.write("empty.c4", "# nothing yet\n").string();
  ASSERT_EQ(run({empty, "-o", out("e.png")}).code, 0);
  Png png(out("e.png"));
  ASSERT_TRUE(png.ok());
  // The fallback layout is 800 by 600 units. With the extra 36 and the scale of 2 this gives 1600
  // by 2 * 636 = 1272 pixels.
  EXPECT_EQ(png.width(), 1600);
  EXPECT_EQ(png.height(), 1272);
  EXPECT_EQ(png.at(800, 600), (Rgb{0xdd, 0xdd, 0xdd}));

  ASSERT_EQ(run({empty, "-o", out("e.pdf")}).code, 0);
  const std::string pdf = slurp(out("e.pdf"));
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // A PDF takes one point per unit, so the page is 800 by 636 and not doubled like the PNG.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 800 636 ]"), std::string::npos);
}

TEST_F(RenderCli, PdfPageIsTheDocumentSizeInPoints) {
  const DiagramModel model = parseDiagram(kDiagram);
  const DiagramLayout layout = layoutDiagram(model);
  ASSERT_EQ(run({input, "-o", out("shop.pdf")}).code, 0);
  const std::string pdf = slurp(out("shop.pdf"));
  // Compared as text, so it depends on cairo writing the page dictionary uncompressed and with
  // exactly these spaces.
  const std::string mediaBox = "/MediaBox [ 0 0 " + std::to_string(int(std::ceil(layout.width))) +
                               " " + std::to_string(int(std::ceil(layout.height)) + 36) + " ]";
  EXPECT_NE(pdf.find(mediaBox), std::string::npos) << mediaBox;
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

// The background on request: the application's grey by default, white, or none, with
// the corner pixel showing which.
TEST_F(RenderCli, BackgroundIsThemeWhiteOrTransparent) {
  const struct {
    std::vector<std::string> extra;
    Rgb corner;
    int alpha;
  } cases[] = {
      {{}, {0xdd, 0xdd, 0xdd}, 255},
      {{"--background", "theme"}, {0xdd, 0xdd, 0xdd}, 255},
      {{"--background", "white"}, {0xff, 0xff, 0xff}, 255},
      {{"--background", "transparent"}, {0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{input, "-o", out("bg.png")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    Png png(out("bg.png"));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.alphaAt(0, 0), c.alpha);
    // With alpha 0 there is no colour to compare, so the corner given for the transparent case is
    // not used.
    if (c.alpha > 0) {
      EXPECT_EQ(png.at(0, 0), c.corner);
    }
    // The boxes are opaque whatever lies under them.
    const DiagramModel model = parseDiagram(kDiagram);
    const LayoutNode& api = layoutDiagram(model).nodes.at("api");
    const int x = static_cast<int>(2 * api.x), y = static_cast<int>(2 * (api.y + 36));
    EXPECT_EQ(png.alphaAt(x, y), 255);
  }
  // SVG has no background unless asked for one.
  EXPECT_EQ(run({input}).out.find("height=\"100%\""), std::string::npos);
  EXPECT_NE(run({input, "--background", "white"}).out.find("fill=\"#ffffff\"/>"),
            std::string::npos);
}

// A picture for a document: no drilldown badges; a relationship to a boundary is drawn to
// its frame, and one that cannot be drawn is named with its line while the rest exports.
TEST_F(RenderCli, PicturesForDocuments) {
  const std::string drill = dir.write("drill.c4",
                                      "person p \"P\"\n"
                                      "boundary b \"B\" {\n  container c \"C\"\n}\n"
                                      "p -> b \"uses\"\n"
                                      "c -> b \"inside\"\n"
                                      "drilldown c -> c.c4\n")
                                .string();
  const CliRun svg = run({drill, "-o", out("d.svg")});
  // The message says error, yet the code is 0: the picture was written, only without that line.
  EXPECT_EQ(svg.code, 0);
  EXPECT_EQ(svg.err, drill +
                         ":6:1: error: relationship \"c -> b\" is not drawn: \"c\" lies inside "
                         "the boundary \"b\"\n");
  const std::string text = slurp(out("d.svg"));
  // Searches for the bare word so that markup, class names and visible text are all covered. The
  // input's own texts do not contain it.
  EXPECT_EQ(text.find("drill"), std::string::npos);
  EXPECT_NE(text.find(">uses</text>"), std::string::npos);
  // The PNG is the same image as the diagram's without the drilldown: no badge drawn.
  const std::string plain = dir.write("plain.c4",
                                      "person p \"P\"\n"
                                      "boundary b \"B\" {\n  container c \"C\"\n}\n"
                                      "p -> b \"uses\"\n"
                                      "c -> b \"inside\"\n")
                                .string();
  ASSERT_EQ(run({drill, "-o", out("d.png")}).code, 0);
  ASSERT_EQ(run({plain, "-o", out("plain.png")}).code, 0);
  // Needed before the comparison below, because two missing files would both read as empty and
  // count as equal.
  EXPECT_FALSE(slurp(out("d.png")).empty());
  // A plain truth check, since EXPECT_EQ would print both binary files when they differ.
  EXPECT_TRUE(slurp(out("d.png")) == slurp(out("plain.png")));
  // The PDF holds its texts as text: fonts with their character maps.
  ASSERT_EQ(run({drill, "-o", out("d.pdf")}).code, 0);
  const std::string pdf = slurp(out("d.pdf"));
  EXPECT_NE(pdf.find("/Font"), std::string::npos);
  // This table maps glyphs back to characters, which is what makes the text searchable and
  // copyable.
  EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos);
}

TEST_F(RenderCli, FailuresAndUsage) {
  // Past the size a layout takes at once: every pair of 141 elements related.
  // (Appended piece by piece, which keeps GCC 12's -Wrestrict quiet.)
  std::string dense;
  // The inner loop below starts at i + 1, so each pair occurs once and no element is related to
  // itself: 141 * 140 / 2 = 9870 relationships.
  for (int i = 0; i < 141; ++i)
    dense.append("container n").append(std::to_string(i)).append(" \"N\"\n");
  for (int i = 0; i < 141; ++i)
    for (int j = i + 1; j < 141; ++j)
      dense.append("n")
          .append(std::to_string(i))
          .append(" -> n")
          .append(std::to_string(j))
          .append(" \"x\"\n");
  const std::string bad = dir.write("bad.c4", dense).string();
  const std::string missing = out("missing.c4");
  // Code 1 stands for a correct command that failed in its work, code 2 for a command line that
  // was refused. The scale cases cover zero, a negative number, trailing characters as in "2x",
  // and 1e999, which is too large for a double.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    bool usageOnStdout;
  } cases[] = {
      {"LayoutFailure", {bad, "-o", out("bad.png")}, 1, false},
      {"MissingInput", {missing}, 1, false},
      {"UnwritableOutput", {input, "-o", out("no/such/dir/x.svg")}, 1, false},
      {"UnknownExtension", {input, "-o", out("x.jpg")}, 2, false},
      {"NoExtension", {input, "-o", out("x")}, 2, false},
      {"UnknownBackground", {input, "--background", "grey", "-o", out("z.png")}, 2, false},
      {"BackgroundMissing", {input, "-o", out("z.png"), "--background"}, 2, false},
      {"NoArguments", {}, 2, false},
      {"TwoInputs", {input, input}, 2, false},
      {"DanglingOutputOption", {input, "-o"}, 2, false},
      {"UnknownOption", {input, "--dpi", "3"}, 2, false},
      {"ScaleZero", {input, "--scale", "0", "-o", out("z.png")}, 2, false},
      {"ScaleNegative", {input, "--scale", "-2", "-o", out("z.png")}, 2, false},
      {"ScaleNotANumber", {input, "--scale", "2x", "-o", out("z.png")}, 2, false},
      {"ScaleInfinite", {input, "--scale", "1e999", "-o", out("z.png")}, 2, false},
      {"ScaleMissing", {input, "-o", out("z.png"), "--scale"}, 2, false},
      {"ScaleTwice", {input, "--scale", "1", "--scale", "2", "-o", out("z.png")}, 2, false},
      {"Help", {"--help"}, 0, true},
  };
  for (const auto& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    if (c.usageOnStdout) {
      EXPECT_EQ(r.out.rfind("usage: orvo render", 0), 0u) << c.name;
    } else {
      // Stdout may be piped into a file as the picture, so a failure must put its message on
      // stderr alone.
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_FALSE(r.err.empty()) << c.name;
    }
  }
  // No failed run may leave an output file, neither a refused command line nor a layout that gave
  // up after the input was read.
  for (const char* name : {"bad.png", "z.png", "x.jpg", "x"})
    EXPECT_FALSE(std::filesystem::exists(out(name))) << name;
  EXPECT_NE(run({input, "-o", out("x.jpg")})
                .err.find("must end in .svg, .png, .pdf, .mmd, .puml or .md\n"),
            std::string::npos);
  // The layout's own error text, alone on its line.
  try {
    // Repeats the failing layout directly to obtain its message, so the test does not hold a copy
    // of the wording. Should the layout succeed, FAIL ends the test instead of letting it pass
    // unnoticed.
    const DiagramModel model = parseDiagram(slurp(bad));
    layoutDiagram(model);
    FAIL() << "layout accepted a graph too large to lay out";
  } catch (const std::exception& e) {
    // Compares all of stderr, so no prefix, path or usage text may surround the message.
    EXPECT_EQ(run({bad}).err, std::string(e.what()) + "\n");
  }
  EXPECT_NE(run({missing}).err.find(missing), std::string::npos);
}

}  // namespace
}  // namespace orvo
