/*
 * Checks text search over a folder tree, using real files in temporary folders. Two tables of
 * cases drive parameterized tests: one writes a single file and compares the line and column of
 * the hits, the other calls search_preview directly. The remaining tests build larger trees and
 * check the hit limit, the order of hits, which entries the walk passes over, and the errors.
 * Tests that search create their own TempDir, so they share no files. The last test goes through
 * the files_search command, where arguments arrive as JSON.
 */
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/workspace_commands.h"
#include "fs/folder_scan.h"
#include "fs/fs_error.h"
#include "search/files_search.h"
#include "support/command_call.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// One file holding `content`, searched for `query`.
struct LineCase {
  const char* label;
  std::string content;
  std::string query;
  bool case_sensitive;
  // Expected hits as {line, column}; empty for none.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hits;
  // Empty means the preview is not compared for this case.
  std::string first_preview = "";

  // gtest prints the label instead of the raw content, which holds control characters and partly
  // non-ASCII bytes.
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }
};

class SearchLines : public ::testing::TestWithParam<LineCase> {};

// A line gives at most one hit, at its leftmost match: "a foo b foo" yields {1, 3} and nothing for
// the second foo. Lines and columns both start at 1.
TEST_P(SearchLines, FindsFirstOccurrencePerLine) {
  const LineCase& c = GetParam();
  TempDir ws;
  ws.write("doc.c4", c.content);
  const std::vector<SearchHit> hits = files_search(ws.str(), c.query, c.case_sensitive);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
  for (const SearchHit& h : hits) got.emplace_back(h.line, h.column);
  EXPECT_EQ(got, c.hits);
  // The check for hits keeps hits[0] valid when a search wrongly finds nothing; the comparison
  // above has already reported that failure.
  if (!hits.empty() && !c.first_preview.empty()) {
    EXPECT_EQ(hits[0].preview, c.first_preview);
  }
}

const std::string kSigmaWord = "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3";  // ΟΔΟΣ

// Columns count characters, not bytes: in "é x" the x is at column 3 although it is the fourth
// byte. A byte order mark is a character too, so the a after it is at column 2. Only a line feed
// ends a line, so "a\rb\rc" is one line with c at column 5. The literal after the byte order mark
// is split because a, b and c are hex digits and would otherwise be read as part of the \xBF
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchLines,
    ::testing::Values(
        LineCase{"twice_in_line", "a foo b foo\nfoo", "foo", true, {{1, 3}, {2, 1}}},
        LineCase{"columns_count_characters", "\xC3\xA9 x", "x", true, {{1, 3}}, "\xC3\xA9 x"},
        LineCase{"case_sensitive_misses", "Person user", "person", true, {}},
        LineCase{"case_insensitive_ascii",
                 "one\nPERSON Api\n",
                 "person api",
                 false,
                 {{2, 1}},
                 "PERSON Api"},
        LineCase{"case_insensitive_upper_query", "x\n  system Web", "SYSTEM", false, {{2, 3}}},
        // U+0130 lowers to two characters, so later columns shift by one.
        LineCase{"dotted_capital_i", "x\xC4\xB0y", "Y", false, {{1, 4}}},
        LineCase{"dotted_capital_i_query", "\xC4\xB0stanbul", "\xC4\xB0S", false, {{1, 1}}},
        // A word-final capital sigma lowers to the final form in both the query and the line.
        LineCase{"final_sigma_word", "to " + kSigmaWord, kSigmaWord, false, {{1, 4}}},
        LineCase{"lone_sigma_is_not_final",
                 kSigmaWord + "\n\xCE\xA3\xCE\x91",
                 "\xCE\xA3",
                 false,
                 {{2, 1}}},
        LineCase{"byte_order_mark_counts",
                 "\xEF\xBB\xBF"
                 "abc\nabc",
                 "a",
                 true,
                 {{1, 2}, {2, 1}},
                 "\xEF\xBB\xBF"
                 "abc"},
        LineCase{"crlf_lines", "x\r\ny\r\nz", "y", true, {{2, 1}}, "y"},
        LineCase{"carriage_return_only_is_one_line", "a\rb\rc", "c", true, {{1, 5}}},
        LineCase{"lone_carriage_return_can_match", "a\rb\rc", "b\rc", true, {{1, 3}}},
        LineCase{"carriage_return_before_line_feed_is_not_text", "y\r\nz", "y\r", true, {}},
        LineCase{"line_feed_never_matches", "a\nb", "a\nb", true, {}},
        LineCase{"blank_query_is_searched", "a b\nab", " ", true, {{1, 2}}},
        LineCase{"final_line_without_newline", "\n\nend", "end", true, {{3, 1}}},
        LineCase{"mixed_file_case_insensitive",
                 "\xC3\xA9t\xC3\xA9\nFOO\n\xC3\x89T\xC3\x89 foo",
                 "foo",
                 false,
                 {{2, 1}, {3, 5}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.label); });

struct PreviewCase {
  std::string line;
  std::string preview;

  // These cases have no label, so the first 20 bytes of the line identify them in a failure
  // message.
  friend void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.line.substr(0, 20); }
};

class SearchPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(SearchPreview, TrimsTheEndAndCutsAt200Characters) {
  EXPECT_EQ(search_preview(GetParam().line), GetParam().preview);
}

// Exactly 200 characters, with leading spaces included to show that indentation is kept and counts
// towards the limit.
const std::string k200 = std::string(4, ' ') + std::string(196, 'x');
// 200 characters in 400 bytes, so a limit measured in bytes would cut this line and fail the test.
const std::string kE200 = [] {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "\xC3\xA9";
  return s;
}();

// Trimming comes before the length check: k200 plus three spaces returns to exactly 200 characters
// and gets no ellipsis. With one more visible character the first 200 are kept and the ellipsis is
// added after them, making 201. The no-break space and the ideographic space are trimmed like
// ordinary blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPreview,
    ::testing::Values(PreviewCase{"  indented  \t", "  indented"},
                      PreviewCase{"nbsp\xC2\xA0\xE3\x80\x80", "nbsp"},
                      PreviewCase{k200 + "   ", k200},
                      PreviewCase{k200 + "y", k200 + "\xE2\x80\xA6"}, PreviewCase{kE200, kE200},
                      PreviewCase{kE200 + "\xC3\xA9", kE200 + "\xE2\x80\xA6"}));

TEST(FilesSearch, StopsAt500HitsInDiscoveryOrder) {
  TempDir ws;
  std::string content;
  for (int i = 0; i < 600; ++i) content += "node " + std::to_string(i) + "\n";
  ws.write("many.c4", content);
  const std::vector<SearchHit> hits = files_search(ws.str(), "node", true);
  // ASSERT rather than EXPECT, because the code below reads hits.back(), which needs a non-empty
  // vector.
  ASSERT_EQ(hits.size(), MAX_SEARCH_HITS);
  for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].line, i + 1);
  EXPECT_EQ(hits.back().preview, "node 499");
}

// Folders are searched on several threads at once; the hits still come in the order of a
// plain depth-first walk over the listings, cut at 500 however the searches finish.
TEST(FilesSearch, KeepsDiscoveryOrderAcrossManyFolders) {
  // One size stays below the limit and one goes over it. With 2 lines a file there are 64 folders
  // of 3 hits plus 8 top files, 200 in all; with 8 lines there are 64 * 9 + 8 = 584, which must be
  // cut to 500.
  for (const int lines_per_file : {2, 8}) {
    TempDir ws;
    std::string content;
    for (int i = 0; i < lines_per_file; ++i) content += "needle\n";
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        const std::string dir =
            std::string("a").append(std::to_string(a)) + "/b" + std::to_string(b);
        ws.write(dir + "/f.c4", content);
        ws.write(dir + "/g.c4", "needle\n");
      }
      ws.write("a" + std::to_string(a) + "/top.c4", "needle\n");
    }
    // The expected order, from the listings themselves.
    std::vector<std::string> expected;
    // A std::function, because the lambda has to call itself by name. The ASSERT inside leaves
    // only the current call of the lambda, not the test.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                           const std::string& rel) {
      std::vector<DirEntry> listing;
      ASSERT_EQ(list_directory(dir, true, listing), 0);
      for (const DirEntry& e : listing) {
        // The root has an empty relative path; without this case its entries would start with a
        // slash and match no hit.
        const std::string child = rel.empty() ? e.name : rel + "/" + e.name;
        if (e.type == DirEntry::Type::Directory) {
          walk(dir + "/" + e.name, child);
        } else {
          const int lines = e.name == "f.c4" ? lines_per_file : 1;
          for (int i = 1; i <= lines; ++i) expected.push_back(child + ":" + std::to_string(i));
        }
      }
    };
    walk(ws.str(), "");
    // The size is tested first because resize on a shorter list would pad it with empty strings.
    if (expected.size() > MAX_SEARCH_HITS) expected.resize(MAX_SEARCH_HITS);
    // Guards the expectation itself: a walk that missed folders in the small tree would give fewer
    // than 200 entries.
    ASSERT_EQ(expected.size(), lines_per_file == 2 ? 8u * (8u * 3u + 1u) : MAX_SEARCH_HITS);

    // Thread timing differs from run to run, so a single pass could come out in the right order by
    // luck.
    for (int repeat = 0; repeat < 5; ++repeat) {
      std::vector<std::string> got;
      for (const SearchHit& h : files_search(ws.str(), "needle", true))
        got.push_back(h.relative_path + ":" + std::to_string(h.line));
      ASSERT_EQ(got, expected) << lines_per_file << " lines a file, repeat " << repeat;
    }
  }
}

// Just three of the files may be found. Dot names, the upper-case extension .C4, other extensions,
// symbolic links to files and folders, and anything below the twelfth folder level are passed
// over.
TEST(FilesSearch, WalksLikeTheFolderScan) {
  TempDir ws;
  TempDir outside;
  outside.write("out.c4", "needle");
  ws.write("top.c4", "needle");
  ws.write("sub/inner.c4", "  needle");
  ws.write(".git/x.c4", "needle");
  ws.write(".hidden.c4", "needle");
  ws.write(".c4", "needle");
  ws.write("Notes.C4", "needle");
  ws.write("notes.txt", "needle");
  // These bytes are not valid UTF-8, and the file gives no hit and no error even though the match
  // stands before them.
  ws.write("bad.c4", "needle \xFF\xFE");
  fs::create_symlink(outside / "out.c4", ws / "link.c4");
  fs::create_directory_symlink(outside.path(), ws / "linked");
  std::string deep12, deep13;
  // Builds d1/d2/ and so on up to d12/, the deepest folder whose files are still searched; deep13
  // goes one level further.
  for (int d = 1; d <= 12; ++d) deep12 += "d" + std::to_string(d) + "/";
  deep13 = deep12 + "d13/";
  ws.write(deep12 + "twelve.c4", "needle");
  ws.write(deep13 + "thirteen.c4", "needle");

  std::vector<SearchHit> hits = files_search(ws.str(), "needle", true);
  std::vector<std::string> rel;
  for (const SearchHit& h : hits) {
    EXPECT_EQ(h.path, ws.str() + "/" + h.relative_path);
    rel.push_back(h.relative_path);
  }
  // Sorted because this test is about which files are found; the order has its own test.
  std::sort(rel.begin(), rel.end());
  EXPECT_EQ(rel, (std::vector<std::string>{deep12 + "twelve.c4", "sub/inner.c4", "top.c4"}));
}

TEST(FilesSearch, SkipsAPipeNamedLikeADiagram) {
  TempDir ws;
  // Opening a pipe for reading normally waits for a writer. None exists here, so a search that
  // opened it that way would hang instead of failing.
  ASSERT_EQ(::mkfifo((ws / "pipe.c4").c_str(), 0644), 0);
  ws.write("real.c4", "needle");
  const std::vector<SearchHit> hits = files_search(ws.str(), "needle", true);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].relative_path, "real.c4");
}

TEST(FilesSearch, RejectsAMissingRootButNotAnEmptyQuery) {
  TempDir ws;
  ws.write("a.c4", "x");
  // An empty query returns no hits before the root is checked, so even a missing root raises no
  // error.
  EXPECT_TRUE(files_search(ws.str() + "/missing", "", true).empty());
  // A root that does not exist and a root that is a file give the same message.
  for (const std::string& root : {ws.str() + "/missing", ws.str() + "/a.c4"}) {
    try {
      files_search(root, "x", false);
      ADD_FAILURE() << "no error for " << root;
    } catch (const FsError& e) {
      EXPECT_EQ(std::string(e.what()), "path is not a directory: " + root);
    }
  }
}

// The readable a.c4 contains a match, yet the search must throw rather than return a partial
// result.
TEST(FilesSearch, FailsWholeOnAnUnlistableFolder) {
  TempDir ws;
  ::chmod(ws.str().c_str(), 0755);
  ws.write("a.c4", "needle");
  ws.write("locked/b.c4", "needle");
  ::chmod((ws / "locked").c_str(), 0);
  std::string error = "no error";
  bool switched = false;
  std::thread t([&] {
    // Root ignores folder permissions, so a root run must change user first. The raw system call
    // changes the calling thread alone, whereas the C library's setresuid applies to the whole
    // process; threads started from this one inherit its user. When the test is not run as root,
    // the first condition already holds and nothing is changed.
    if (::geteuid() != 0 || ::syscall(SYS_setresuid, -1, 65534, -1) == 0) {
      switched = true;
      try {
        files_search(ws.str(), "needle", true);
      } catch (const FsError& e) {
        error = e.what();
      }
    }
  });
  // error and switched are written by the thread without a lock, so they may be read only after
  // the join.
  t.join();
  if (!switched) GTEST_SKIP() << "cannot drop privileges to check permission failures";
  EXPECT_EQ(error, "io error reading " + ws.str() + "/locked: Permission denied (os error 13)");
}

TEST(FilesSearchCommand, GivesTheSamePathsForBothSeparators) {
  TempDir ws;
  ws.write("docs/context.c4", "Person user\n");
  testing::CommandHarness h;
  std::string backslashed = ws.str();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // The u of "user" is the eighth character of the line, hence column 8. The expected text is
  // parsed and dumped again so that both sides have the same formatting.
  const Json expected = Json::parse(R"([{"path":")" + ws.str() +
                                    R"(/docs/context.c4","relative_path":"docs/context.c4",)"
                                    R"("line":1,"column":8,"preview":"Person user"}])");
  // Backslashes and a trailing slash must leave no trace in the returned paths.
  for (const std::string& root : {ws.str(), backslashed, ws.str() + "/"}) {
    const Json got =
        h.call("files_search", Json{{"root", root}, {"query", "USER"}, {"caseSensitive", false}});
    EXPECT_EQ(got.dump(), expected.dump()) << root;
  }
  // A string is refused for caseSensitive instead of being converted to a boolean.
  EXPECT_THROW(
      h.call("files_search", Json{{"root", ws.str()}, {"query", "x"}, {"caseSensitive", "yes"}}),
      CommandError);
}

}  // namespace
}  // namespace orvo
