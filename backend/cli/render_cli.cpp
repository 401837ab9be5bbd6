#include "cli/render_cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/read_source.h"
#include "cli/render_raster.h"
#include "orvo/interchange.h"
#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"
#include "support/open_file.h"

namespace orvo {
namespace {

constexpr const char* kUsage =
    "usage: orvo render FILE [-o OUT] [--scale N]\n"
    "Draws one .c4 file (- for standard input). Without -o, or with -o -, the SVG goes to\n"
    "standard output; OUT ending in .png gives a PNG at N pixels per unit (default 2) over\n"
    "the background #ddd, .pdf a one-page vector PDF with one point per unit, anything\n"
    "else the SVG. A PNG too large for one image is drawn at the largest scale that fits\n"
    "(said on standard error).\n"
    "OUT ending in .mmd writes Mermaid's C4 syntax, .md a Markdown file with that diagram in a\n"
    "mermaid block (GitHub and GitLab draw it), .puml PlantUML over the C4 library's standard\n"
    "include. What they cannot show (a direction, the scale, drilldown links, ...) is kept in\n"
    "comment lines that orvo import reads back.\n"
    "Exits 1 when the file cannot be read, the diagram cannot be laid out or the output\n"
    "cannot be written.\n";

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(s.end() - suffix.size(), s.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = open_file(path, "wb");
  bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written) {
    std::cerr << "orvo render: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_render_cli(const std::vector<std::string>& args) {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::optional<double> scale;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size() || output) {
        std::cerr << kUsage;
        return 2;
      }
      output = args[++i];
    } else if (arg == "--scale") {
      char* end = nullptr;
      const double value = i + 1 < args.size() ? std::strtod(args[i + 1].c_str(), &end) : 0;
      if (scale || end == nullptr || *end != '\0' || end == args[i + 1].c_str() ||
          !std::isfinite(value) || value <= 0) {
        std::cerr << "orvo render: --scale takes a positive number of pixels per unit\n" << kUsage;
        return 2;
      }
      scale = value;
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "orvo render: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (input) {
      std::cerr << kUsage;
      return 2;
    } else {
      input = arg;
    }
  }
  if (!input) {
    std::cerr << kUsage;
    return 2;
  }

  const bool toStdout = !output || *output == "-";
  const bool png = !toStdout && endsWithNoCase(*output, ".png");
  const bool pdf = !toStdout && endsWithNoCase(*output, ".pdf");
  const auto source = readSource("render", *input);
  if (!source) return 1;
  if (!toStdout) {
    // Diagram text for another tool: no layout needed.
    const DiagramModel model = parseDiagram(*source);
    if (endsWithNoCase(*output, ".mmd")) return writeFile(*output, exportMermaid(model)) ? 0 : 1;
    if (endsWithNoCase(*output, ".md")) return writeFile(*output, exportMarkdown(model)) ? 0 : 1;
    if (endsWithNoCase(*output, ".puml")) return writeFile(*output, exportPlantUml(model)) ? 0 : 1;
  }
  std::string svg;
  try {
    const DiagramModel model = parseDiagram(*source);
    // The raster and PDF paths draw the shadows as outlines: librsvg gives every
    // filtered shape a surface of the whole picture.
    SvgOptions options;
    if (png || pdf) options.shadows = ShadowStyle::Layered;
    svg = renderDiagramSvg(model, layoutDiagram(model), options);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }

  if (toStdout) {
    std::cout << svg;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  std::string bytes = svg;
  std::string error;
  if (png) {
    bytes = toPng(svg, scale.value_or(kPngScale), error);
  } else if (pdf) {
    bytes = toPdf(svg, error);
  }
  if (!error.empty()) {
    std::cerr << "orvo render: " << error << "\n";
    return 1;
  }
  return writeFile(*output, bytes) ? 0 : 1;
}

}  // namespace orvo
