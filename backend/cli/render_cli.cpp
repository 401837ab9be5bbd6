#include "cli/render_cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/read_source.h"
#include "cli/render_raster.h"
#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"

namespace orvo {
namespace {

constexpr const char* kUsage =
    "usage: orvo render FILE [-o OUT]\n"
    "Draws one .c4 file (- for standard input). Without -o, or with -o -, the SVG goes to\n"
    "standard output; OUT ending in .png gives a PNG at 2 pixels per unit over the\n"
    "background #ddd, .pdf a one-page vector PDF with one point per unit, anything else\n"
    "the SVG. Exits 1 when the file cannot be read, the diagram cannot be laid out or\n"
    "the output cannot be written.\n";

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(s.end() - suffix.size(), s.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    std::cerr << "orvo render: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int run_render_cli(const std::vector<std::string>& args) {
  std::optional<std::string> input;
  std::optional<std::string> output;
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

  const auto source = readSource("render", *input);
  if (!source) return 1;
  std::string svg;
  try {
    const DiagramModel model = parseDiagram(*source);
    svg = renderDiagramSvg(model, layoutDiagram(model));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }

  if (!output || *output == "-") {
    std::cout << svg;
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  std::string bytes = svg;
  std::string error;
  if (endsWithNoCase(*output, ".png")) {
    bytes = toPng(svg, error);
  } else if (endsWithNoCase(*output, ".pdf")) {
    bytes = toPdf(svg, error);
  }
  if (!error.empty()) {
    std::cerr << "orvo render: " << error << "\n";
    return 1;
  }
  return writeFile(*output, bytes) ? 0 : 1;
}

}  // namespace orvo
