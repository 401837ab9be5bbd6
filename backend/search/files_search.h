// Plain-text search over the .c4 files of a workspace folder, one hit per matching line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo {

constexpr std::size_t MAX_SEARCH_HITS = 500;
constexpr int MAX_SEARCH_DEPTH = 12;
constexpr std::size_t PREVIEW_MAX_CHARS = 200;

struct SearchHit {
  std::string path;
  std::string relative_path;
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // 1-based, in scalar values of the compared line
  std::string preview;
};

// Hits in discovery order (listing order, depth first; by line within a file), at most
// MAX_SEARCH_HITS. Throws FsError when `root` is not a folder or a folder cannot be listed.
std::vector<SearchHit> files_search(const std::string& root, const std::string& query,
                                    bool case_sensitive);

// The preview of a line: trailing white space removed, cut to PREVIEW_MAX_CHARS with "…".
std::string search_preview(std::string_view line);

}  // namespace orvo
