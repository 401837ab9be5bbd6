#include "search/files_search.h"

#include <string.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "fs/folder_scan.h"
#include "fs/folder_walk.h"
#include "fs/fs_error.h"
#include "search/unicode_text.h"
#include "support/diagram_file.h"
#include "support/files.h"
#ifdef _WIN32
#include "support/memmem_win.h"
#endif

namespace orvo {

std::string search_preview(std::string_view line) {
  const std::string_view trimmed = trim_end_white_space(line);
  const std::size_t cut = scalar_prefix_bytes(trimmed, PREVIEW_MAX_CHARS);
  if (cut == trimmed.size()) return std::string(trimmed);
  std::string preview(trimmed.substr(0, cut));
  preview += "\xE2\x80\xA6";
  return preview;
}

namespace {

struct Needle {
  Needle(std::string text, bool case_sensitive)
      : text(std::move(text)),
        case_sensitive(case_sensitive),
        // Lines never hold a line feed; a carriage return only stays inside a line when it is
        // not before a line feed, which the whole-text search cannot tell.
        has_newline(this->text.find('\n') != std::string::npos),
        has_cr(this->text.find('\r') != std::string::npos) {}

  std::string text;
  bool case_sensitive;
  bool has_newline;
  bool has_cr;
};

// The hits of one file, appended to a list that holds at most MAX_SEARCH_HITS.
class FileSearch {
 public:
  FileSearch(const Needle& needle, std::vector<SearchHit>& hits)
      : needle_(needle.text),
        case_sensitive_(needle.case_sensitive),
        needle_has_newline_(needle.has_newline),
        needle_has_cr_(needle.has_cr),
        hits(hits) {}

  bool full() const { return hits.size() >= MAX_SEARCH_HITS; }

  void search_file(const std::string& path, const std::string& rel) {
    if (needle_has_newline_) return;
    // Pipes and devices are refused at once, so a stray one named *.c4 cannot block the search.
    try {
      read_file_into(text_, path);
    } catch (const FileError&) {
      return;
    }
    const bool ascii = is_ascii(text_);
    if (!ascii && !is_valid_utf8(text_)) return;
    if (needle_has_cr_) {
      search_lines(path, rel);
    } else if (case_sensitive_) {
      search_whole(path, rel, text_);
    } else if (ascii) {
      // ASCII lower-casing keeps every byte where it is, so the lower-cased copy can be
      // searched whole and the previews taken from the original.
      lowered_ = text_;
      ascii_lower_in_place(lowered_);
      search_whole(path, rel, lowered_);
    } else {
      search_lines(path, rel);
    }
  }

 private:
  // Searches `compared` (the text itself or a same-length lower-cased copy) as a whole,
  // then locates each hit's line.
  void search_whole(const std::string& path, const std::string& rel, const std::string& compared) {
    const char* base = compared.data();
    const std::size_t size = compared.size();
    std::size_t pos = 0;         // where the search goes on
    std::size_t line_start = 0;  // start of the line holding `pos`
    std::uint32_t line_no = 1;
    while (pos <= size && !full()) {
      const void* found = ::memmem(base + pos, size - pos, needle_.data(), needle_.size());
      if (found == nullptr) return;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      // Advance line by line up to the match.
      while (true) {
        const void* nl = std::memchr(base + line_start, '\n', at - line_start);
        if (nl == nullptr) break;
        line_start = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
        ++line_no;
      }
      const void* nl = std::memchr(base + at, '\n', size - at);
      const std::size_t line_end =
          nl == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nl) - base);
      add_hit(path, rel, line_no,
              count_scalars(std::string_view(base + line_start, at - line_start)),
              line_text(line_start, line_end));
      if (nl == nullptr) return;
      line_start = line_end + 1;
      ++line_no;
      pos = line_start;
    }
  }

  // Line by line, lower-casing each line on its own (final sigma depends on the line).
  void search_lines(const std::string& path, const std::string& rel) {
    const std::size_t size = text_.size();
    std::size_t start = 0;
    std::uint32_t line_no = 1;
    while (!full()) {
      const void* nl = std::memchr(text_.data() + start, '\n', size - start);
      const std::size_t end =
          nl == nullptr ? size
                        : static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data());
      const std::string_view line = line_text(start, end);
      std::string_view compared = line;
      if (!case_sensitive_) {
        lowered_ = unicode_lower(line);
        compared = lowered_;
      }
      const std::size_t at = compared.find(needle_);
      if (at != std::string_view::npos) {
        add_hit(path, rel, line_no, count_scalars(compared.substr(0, at)), line);
      }
      if (nl == nullptr) return;
      start = end + 1;
      ++line_no;
    }
  }

  // The line from `start` to its line feed at `end`, without a carriage return before it.
  std::string_view line_text(std::size_t start, std::size_t end) const {
    if (end < text_.size() && end > start && text_[end - 1] == '\r') --end;
    return std::string_view(text_.data() + start, end - start);
  }

  void add_hit(const std::string& path, const std::string& rel, std::uint32_t line,
               std::size_t chars_before, std::string_view line_text) {
    SearchHit hit;
    hit.path = forward_slashes(utf8_lossy(path));
    hit.relative_path = forward_slashes(rel);
    hit.line = line;
    hit.column = static_cast<std::uint32_t>(chars_before + 1);
    hit.preview = search_preview(line_text);
    hits.push_back(std::move(hit));
  }

  const std::string& needle_;
  bool case_sensitive_;
  bool needle_has_newline_;
  bool needle_has_cr_;
  std::vector<SearchHit>& hits;
  std::string text_;     // the current file, reused
  std::string lowered_;  // its lower-cased copy, reused
};

// One folder's part of the search: its entries that count, in listing order, each a
// sub-folder to search or a .c4 file with its hits; or the errno of the failed listing.
struct FolderHits {
  struct Item {
    bool folder;
    std::size_t first_hit;  // files: their hits are hits[first_hit, end_hit)
    std::size_t end_hit;
  };
  int error = 0;
  std::vector<Item> items;
  std::vector<SearchHit> hits;  // at most MAX_SEARCH_HITS for the whole folder
};

using SearchWalk = FolderWalk<FolderHits>;

// Runs on the walk's workers: lists one folder and searches its .c4 files. `rel` of a folder
// is its path with the root's part taken off, kept beside the folder in its payload's hits.
void search_folder(const Needle& needle, SearchWalk::Folder& folder, const std::string& rel) {
  FolderHits& out = folder.payload;
  std::vector<DirEntry> listing;
  out.error = list_directory(folder.path, true, listing);
  if (out.error != 0) return;
  FileSearch search(needle, out.hits);
  for (const DirEntry& e : listing) {
    if (search.full()) return;
    if (e.name[0] == '.') continue;
    if (e.type == DirEntry::Type::Link) continue;
    if (e.type == DirEntry::Type::Directory) {
      if (folder.depth + 1 > MAX_SEARCH_DEPTH) continue;
      out.items.push_back({true, 0, 0});
      folder.descend_into(join_path(folder.path, e.name));
    } else if (is_diagram_file(e.name)) {
      const std::size_t first = out.hits.size();
      const std::string child_rel =
          rel.empty() ? utf8_lossy(e.name) : rel + "/" + utf8_lossy(e.name);
      search.search_file(join_path(folder.path, e.name), child_rel);
      out.items.push_back({false, first, out.hits.size()});
    }
  }
}

// The search as a walk in discovery order over folders searched ahead by the workers.
class Searcher {
 public:
  Searcher(const std::string& root, Needle needle)
      : root_(root), needle_(std::move(needle)), walk_(root, [this](SearchWalk::Folder& folder) {
          search_folder(needle_, folder, relative_of(folder.path));
        }) {}

  std::vector<SearchHit> hits;

  void search_root() { search_dir(walk_.root()); }

 private:
  bool full() const { return hits.size() >= MAX_SEARCH_HITS; }

  void search_dir(SearchWalk::Folder& folder) {
    if (full()) return;
    FolderHits& found = walk_.ready(folder).payload;
    if (found.error != 0) throw FsError::io_errno(folder.path, found.error);
    std::size_t next_child = 0;
    for (const FolderHits::Item& item : found.items) {
      if (full()) return;
      if (item.folder) {
        search_dir(*folder.children[next_child++]);
        continue;
      }
      for (std::size_t i = item.first_hit; i < item.end_hit && !full(); ++i) {
        hits.push_back(std::move(found.hits[i]));
      }
    }
  }

  // A folder's path relative to the root: the names on the way down (join_path adds no
  // separator after a root that ends in one).
  std::string relative_of(const std::string& path) const {
    if (path.size() == root_.size()) return "";
    const std::size_t skip = root_.ends_with('/') ? root_.size() : root_.size() + 1;
    return utf8_lossy(std::string_view(path).substr(skip));
  }

  std::string root_;
  Needle needle_;
  SearchWalk walk_;
};

}  // namespace

std::vector<SearchHit> files_search(const std::string& root, const std::string& query,
                                    bool case_sensitive) {
  if (query.empty()) return {};
  if (!is_directory(root)) {
    throw FsError::not_a_directory(forward_slashes(utf8_lossy(root)));
  }
  Searcher searcher(root, Needle(case_sensitive ? query : unicode_lower(query), case_sensitive));
  searcher.search_root();
  return std::move(searcher.hits);
}

}  // namespace orvo
