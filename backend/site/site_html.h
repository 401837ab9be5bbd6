// The pages of a site: pure functions from what was read to HTML text. The pages are
// well-formed XML as well as HTML (every element closed, attributes quoted, no named entities
// beyond XML's), so any XML tool can read them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/folder_scan.h"
#include "orvo/analysis.h"
#include "orvo/model.h"

namespace orvo::site {

// A problem shown on a diagram's page. Line 0 concerns the diagram as a whole.
struct Problem {
  int line = 0;
  Severity severity = Severity::Warning;
  std::string message;
};

struct DiagramPage {
  std::string path;   // workspace-relative, "/"-separated: "billing/api.c4"
  std::string title;  // the diagram's title, or ""
  std::string svg;    // the drawing with its drilldown links, or "" when it cannot be drawn
  std::vector<Problem> problems;
  std::vector<std::string> elementNames;  // for the search index, in the model's order
};

// The page of a diagram beside the site's copy of its folder: "billing/api.c4.html".
std::string pageOf(std::string_view diagramPath);

// A path as a relative URL: each segment percent-encoded, "/" kept.
std::string urlOf(std::string_view path);

// Wraps each drillable element of `svg` (drawn for the diagram at `fromPath`) in a link to
// its target's page when the target is one of `files`; other targets stay unlinked (the
// language checks report them).
std::string linkDrilldowns(std::string_view svg, std::string_view fromPath,
                           const FileLookup& files);

struct SiteContext {
  std::string name;  // the workspace folder's name, the root of every breadcrumb
  // Diagram path -> its title (or "") and whether its page shows problems.
  std::map<std::string, std::pair<std::string, bool>> diagrams;
};

std::string diagramPageHtml(const DiagramPage& page, const SiteContext& site);
// The index page of a folder of the tree: its sub-folders and diagrams, all levels down.
std::string folderPageHtml(const TreeEntry& folder, const SiteContext& site);
// The search index: every diagram's path, page, title and element names.
std::string searchIndexJson(const std::vector<DiagramPage>& pages);

// The files every site carries, by their path in the site.
const std::vector<std::pair<std::string, std::string>>& siteAssets();

}  // namespace orvo::site
