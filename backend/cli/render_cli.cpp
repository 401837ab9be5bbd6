/*
 * Turns one .c4 source into a file or standard output. The arguments are checked first, then the
 * output's name picks one of two paths: a text export, which needs only the parsed model, or a
 * picture drawn by drawPicture. Wrong arguments and an unknown output name end with 2, and
 * failures while reading, drawing or writing end with 1.
 */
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

#include "cli/diagram_export.h"
#include "cli/read_source.h"
#include "orvo/interchange.h"
#include "orvo/layout.h"
#include "orvo/palette.h"
#include "orvo/parser.h"
#include "orvo/render.h"
#include "support/open_file.h"

namespace orvo {
namespace {

constexpr const char* kUsage =
    "usage: orvo render FILE [-o OUT] [--scale N] [--background theme|white|transparent]\n"
    "Draws one .c4 file (- for standard input) as a picture for documents (without the\n"
    "window's drilldown marks). Without -o, or with -o -, the SVG goes to standard output;\n"
    "OUT ending in .svg gives the SVG, .png a PNG at N pixels per unit (default 2, the\n"
    "largest scale that fits when too large, said on standard error), .pdf a one-page\n"
    "vector PDF with selectable text and one point per unit; .mmd writes Mermaid's C4\n"
    "syntax, .md a Markdown file with that diagram in a mermaid block (GitHub and GitLab draw\n"
    "it), .puml PlantUML over the C4 library's standard include, keeping what they cannot\n"
    "show (a direction, the scale, drilldowns, ...) in comment lines that orvo import reads\n"
    "back; any other name is refused.\n"
    "The background is the application's own #ddd (theme, the default for PNG and PDF),\n"
    "white, or none (transparent, the default for SVG). Relationships the layout leaves\n"
    "out are listed on standard error as FILE:LINE:COLUMN: error: MESSAGE. Exits 1 when\n"
    "the file cannot be read, the diagram cannot be laid out or the output cannot be\n"
    "written, 2 for wrong arguments.\n";

// The writer of a diagram-as-text format by the output's extension (any case), or null.
using TextExport = std::string (*)(const DiagramModel&);
// Only the path's characters are lowered, so "Out.MD" matches ".md" but each suffix passed in must
// itself be lower case.
TextExport textExportOfPath(std::string_view path) {
  const auto endsWith = [&](std::string_view suffix) {
    // The length test has to come first: for a path shorter than the suffix, the iterator below
    // would start before the beginning of the string.
    return path.size() >= suffix.size() &&
           std::equal(path.end() - suffix.size(), path.end(), suffix.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  };
  if (endsWith(".mmd")) return exportMermaid;
  if (endsWith(".md")) return exportMarkdown;
  if (endsWith(".puml")) return exportPlantUml;
  return nullptr;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* out = open_file(path, "wb");
  // A failed open leaves `written` false without reaching fwrite, and a short count means that not
  // all bytes were taken.
  bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // The file is closed even after a short write. Buffered bytes may reach the disk only in fclose,
  // so a full disk can first show here.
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
  std::optional<palette::Background> background;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      // The value is taken as it stands, even with a leading dash, which is what lets `-o -`
      // through. A second -o is refused.
      if (i + 1 == args.size() || output) {
        std::cerr << kUsage;
        return 2;
      }
      output = args[++i];
    } else if (arg == "--scale") {
      char* end = nullptr;
      // Without a following argument strtod is not called and `end` stays null.
      const double value = i + 1 < args.size() ? std::strtod(args[i + 1].c_str(), &end) : 0;
      // The null test on `end` guards the later uses of args[i + 1]. "2x" is refused because `end`
      // stops at the x, an empty string because `end` never moves, and "inf" or "nan", which
      // strtod accepts, by isfinite. A repeated --scale is refused too.
      if (scale || end == nullptr || *end != '\0' || end == args[i + 1].c_str() ||
          !std::isfinite(value) || value <= 0) {
        std::cerr << "orvo render: --scale takes a positive number of pixels per unit\n" << kUsage;
        return 2;
      }
      scale = value;
      ++i;
    } else if (arg == "--background") {
      const auto chosen =
          i + 1 < args.size() ? palette::backgroundFromWord(args[i + 1]) : std::nullopt;
      if (background || !chosen) {
        std::cerr << "orvo render: --background takes theme, white or transparent\n" << kUsage;
        return 2;
      }
      background = chosen;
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
  // Diagram text for another tool: no drawing needed.
  if (!toStdout) {
    // Tried before the picture formats, because a name that is not a picture's ends the command
    // below. The scale and background play no part here.
    if (const auto writer = textExportOfPath(*output)) {
      const auto source = readSource("render", *input);
      if (!source) return 1;
      return writeFile(*output, writer(parseDiagram(*source))) ? 0 : 1;
    }
  }
  // Settled before the input is read, so a wrong output name gives 2 even when the input is
  // missing too.
  const std::optional<PictureFormat> format =
      toStdout ? PictureFormat::Svg : pictureFormatOfPath(*output);
  if (!format) {
    std::cerr << "orvo render: cannot tell the format of " << *output
              << ": the output's name must end in .svg, .png, .pdf, .mmd, .puml or .md\n";
    return 2;
  }
  const auto source = readSource("render", *input);
  if (!source) return 1;
  Picture picture;
  try {
    // An explicit --background wins for every format; otherwise only SVG starts out transparent,
    // including SVG sent to standard output.
    picture = drawPicture(
        *source, *format,
        background.value_or(*format == PictureFormat::Svg ? palette::Background::Transparent
                                                          : palette::Background::Theme),
        scale.value_or(kPicturePixelsPerUnit));
  } catch (const PictureError& e) {
    std::cerr << "orvo render: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  // Problems do not stop the command: the picture is still written and the status can be 0. They
  // go to standard error so that they never mix with an SVG on standard output.
  for (const Diagnostic& d : picture.problems) printDiagnostic(std::cerr, *input, d);
  if (toStdout) {
    std::cout << picture.bytes;
    // Flushing pushes the buffered bytes out now, so that a failed write shows in the stream state
    // tested next.
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  return writeFile(*output, picture.bytes) ? 0 : 1;
}

}  // namespace orvo
