/*
 * Command-line front of the site builder: it collects the folder, the output directory and the
 * strict flag, lets buildSite do the work, then reports on standard error. Nothing is built until
 * both paths are known, and wrong arguments give 2.
 */
#include "cli/site_cli.h"

#include <iostream>
#include <optional>
#include <string>

#include "site/site_builder.h"

namespace orvo {

namespace {

constexpr const char* kUsage =
    "usage: orvo site FOLDER -o DIR [--strict]\n"
    "Writes the .c4 diagrams below FOLDER as a static HTML site into DIR: an index of the\n"
    "folders with each diagram's title, one page per diagram with its drawing (drag to pan,\n"
    "wheel or + and - to zoom) and its drilldowns as links, a breadcrumb of the folders, and a\n"
    "search over titles and element names. It follows the reader's light or dark setting and\n"
    "works opened from the disk as from any static host. The same diagrams give the same\n"
    "bytes. DIR must be new, empty, or a site written before (pages of deleted diagrams are\n"
    "removed then).\n"
    "A diagram's problems (its diagnostics, a drilldown to no diagram of FOLDER, a drawing that\n"
    "fails) show on its page and are listed on standard error.\n"
    "Exit status: 0 the site was written; 1 with --strict when a diagram has a problem (the\n"
    "site is still written), or when FOLDER cannot be read or DIR cannot be written; 2 on a\n"
    "wrong command line.\n";

}  // namespace

int run_site_cli(const std::vector<std::string>& args) {
  std::optional<std::string> folder, output;
  bool strict = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // All three conditions must hold before the next argument is consumed. A trailing -o or a
    // second one fails the test, falls through to the option branch below and ends with 2.
    if ((arg == "-o" || arg == "--output") && i + 1 < args.size() && !output) {
      output = args[++i];
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not caught here, having size 1, and counts as a folder name.
      std::cerr << "orvo site: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (folder) {
      std::cerr << kUsage;
      return 2;
    } else {
      folder = arg;
    }
  }
  if (!folder || !output) {
    std::cerr << kUsage;
    return 2;
  }
  SiteSummary summary;
  try {
    summary = buildSite(*folder, *output);
  } catch (const SiteError& e) {
    std::cerr << "orvo site: " << e.what() << "\n";
    return 1;
  }
  for (const auto& p : summary.problems) std::cerr << p << "\n";
  // The closing line is put together in pieces, for example "orvo site: 3 diagrams written to out;
  // 1 with problems", where the last part appears only for a count above zero.
  std::cerr << "orvo site: " << summary.diagrams << " diagram" << (summary.diagrams == 1 ? "" : "s")
            << " written to " << *output;
  if (summary.pagesWithProblems > 0)
    std::cerr << "; " << summary.pagesWithProblems << " with problems";
  std::cerr << "\n";
  // The site is already written at this point, so --strict changes the status and nothing else.
  // Without it, pages with problems still give 0.
  return strict && summary.pagesWithProblems > 0 ? 1 : 0;
}

}  // namespace orvo
