// The text of libgit2 failures, and the lossy decoding of git's bytes.
#include <gtest/gtest.h>

#include <string>

#include "git/git_error.h"
#include "support/utf8.h"

namespace orvo {
namespace {

// Two tables drive two parameterized tests. The first table feeds a class, a code and the fixed
// message "msg" into LibGit2Error and compares text(); the second sends raw bytes through
// utf8_lossy and is_valid_utf8. The PrintTo overloads make a failing case print its label instead
// of a dump of the struct.
struct ErrorTextCase {
  int klass;
  int code;
  const char* text;
};

void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << c.text; }

class LibGit2ErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(LibGit2ErrorText, AddsClassAndCodeNamesWhenThereAreAny) {
  // A row lists the class first, LibGit2Error takes the code first. Both are ints, so a swap here
  // would still compile.
  const LibGit2Error error{GetParam().code, GetParam().klass, "msg"};
  EXPECT_EQ(error.text(), GetParam().text);
}

// Class and code are named independently: {33, -1} gets a class part alone, {0, -36} a code part
// alone, and {35, -1} leaves the bare message.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibGit2ErrorText,
    ::testing::Values(ErrorTextCase{4, -9, "msg; class=Reference (4); code=UnbornBranch (-9)"},
                      ErrorTextCase{1, -3, "msg; class=NoMemory (1); code=NotFound (-3)"},
                      ErrorTextCase{33, -1, "msg; class=Sha1 (33)"},
                      ErrorTextCase{34, -37, "msg; class=Http (34); code=Timeout (-37)"},
                      ErrorTextCase{0, -36, "msg; code=Owner (-36)"},
                      ErrorTextCase{35, -1, "msg"},  // past the named classes
                      ErrorTextCase{0, -31, "msg"},  // an internal code without a name
                      ErrorTextCase{0, -25, "msg"},  // a gap in the numbering
                      ErrorTextCase{7, -33, "msg; class=Config (7); code=HashsumMismatch (-33)"}));

struct LossyCase {
  const char* name;
  std::string bytes;
  std::string text;
  bool valid;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class Utf8Lossy : public ::testing::TestWithParam<LossyCase> {};

// E2 82 starts a valid three-byte sequence, so the pair becomes one U+FFFD. After E0 the byte 80
// is not allowed, so E0 80 AF becomes three.
TEST_P(Utf8Lossy, ReplacesEachMaximalInvalidPrefixOnce) {
  EXPECT_EQ(utf8_lossy(GetParam().bytes), GetParam().text);
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// A std::string, so that the rows can join it to literals with +.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Lossy,
    ::testing::Values(LossyCase{"Empty", "", "", true},
                      LossyCase{"AllScripts", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBB\xBF",
                                "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBB\xBF", true},
                      LossyCase{"LoneContinuation", "a\x80z", "a" + R + "z", false},
                      LossyCase{"TruncatedInTheMiddle", "\xE2\x82z", R + "z", false},
                      LossyCase{"TruncatedAtTheEnd", "ab\xF0\x9F\x98", "ab" + R, false},
                      LossyCase{"Overlong", "\xC0\xAF", R + R, false},
                      LossyCase{"OverlongThreeBytes", "\xE0\x80\xAF", R + R + R, false},
                      LossyCase{"Surrogate", "\xED\xA0\x80", R + R + R, false},
                      LossyCase{"BeyondUnicode", "\xF4\x90\x80\x80", R + R + R + R, false},
                      LossyCase{"Latin1", "caf\xE9!", "caf" + R + "!", false},
                      LossyCase{"BadSecondOfFour", "\xF0\x9F\x41", R + "A", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo
