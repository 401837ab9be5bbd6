// `orvo site`: a workspace as a static HTML site. One page per diagram with its drawing inline
// and its drilldowns as links, an index page per folder, a search index; the same workspace
// gives the same bytes, and the pages work from the disk as from any static host.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {

struct SiteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SiteSummary {
  int diagrams = 0;
  int pagesWithProblems = 0;          // diagrams whose page shows a problem
  std::vector<std::string> problems;  // "PATH:LINE: SEVERITY: MESSAGE", in page order
};

// Builds the site of the .c4 files below `folder` into `output`. `output` must be empty, new,
// or a site built before (its file list, kept in it, says which old pages to remove). Throws
// SiteError when the folder cannot be read or the output cannot be written.
SiteSummary buildSite(const std::string& folder, const std::string& output);

}  // namespace orvo
