/*
 * Runs the check and parse commands in-process through capture and compares their exit code,
 * stdout and stderr with literal text. The tests write their .c4 inputs into a temporary folder
 * and build the expected diagnostics from the paths that write returned. For check, diagnostics go
 * to stdout, while read failures and usage errors go to stderr. Its exit code is 0 when nothing
 * worse than a warning is found, 1 for an error, an unreadable file or a warning under --strict,
 * and 2 for a wrong command line. The parse command puts its diagnostics into the JSON instead and
 * still exits with 0.
 */
#include "cli/parse_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_capture.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

using testing::capture;
using testing::CliRun;

// The folder must stay declared before the strings: members are initialized in declaration order,
// and the three initializers write into it. GoogleTest builds a new fixture for each test, so no
// test sees another's files.
class CheckCli : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string clean = dir.write("clean.c4", "title T\nperson p \"P\"\n").string();
  // The second line is indented by two spaces so that the expected column is 3, which shows that
  // the column points at the text and not at the start of the line.
  std::string warns = dir.write("warns.c4", "person p \"P\"\n  bogus line\n").string();
  // One finding of each severity: the arrow line gives only a warning, so it is the direction that
  // makes the exit code 1 without --strict.
  std::string errs = dir.write("errs.c4", "a -> b\ndirection up\n").string();
};

TEST_F(CheckCli, ExitCodesAndOutput) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"Clean", {clean}, 0, ""},
      {"WarningPasses", {warns}, 0, warns + ":2:3: warning: unrecognized line: bogus line\n"},
      {"StrictFailsOnWarning",
       {"--strict", warns},
       1,
       warns + ":2:3: warning: unrecognized line: bogus line\n"},
      {"StrictCleanPasses", {"--strict", clean}, 0, ""},
      {"Error",
       {errs},
       1,
       errs + ":1:1: warning: unrecognized line: a -> b\n" + errs +
           ":2:1: error: unknown direction \"up\"; expected one of LR, TB, RL, BT\n"},
      {"AllFilesInOrder",
       {warns, clean, errs},
       1,
       warns + ":2:3: warning: unrecognized line: bogus line\n" + errs +
           ":1:1: warning: unrecognized line: a -> b\n" + errs +
           ":2:1: error: unknown direction \"up\"; expected one of LR, TB, RL, BT\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = capture(run_check_cli, c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    // Stderr stays empty even when the code is 1, because findings in a readable file are the
    // command's normal output.
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST_F(CheckCli, UnreadableFilesFailButOthersAreChecked) {
  const std::string missing = (dir / "missing.c4").string();
  // The literal is split because a hex escape takes every hex digit that follows: joined, the "e"
  // would become part of \xDF. "title Gr" fills offsets 0 to 7, so the first bad byte is \xFC at
  // offset 8.
  const std::string latin1 = dir.write("latin1.c4",
                                       "title Gr\xFC\xDF"
                                       "e\n")
                                 .string();
  const std::string folder = dir.mkdir("folder.c4").string();
  // The readable file comes last, so its warning on stdout shows that three failures before it did
  // not stop the run. That warning alone would give 0; the 1 comes from the unreadable files.
  const CliRun r = capture(run_check_cli, {missing, latin1, folder, warns});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, warns + ":2:3: warning: unrecognized line: bogus line\n");
  EXPECT_NE(r.err.find("cannot read " + missing + ": No such file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot read " + latin1 + ": not valid UTF-8 text (bad byte at offset 8)"),
            std::string::npos)
      << r.err;
#ifdef _WIN32
  const std::string folder_cause = "Permission denied";  // the C runtime's word for a folder
#else
  const std::string folder_cause = "Is a directory";
#endif
  EXPECT_NE(r.err.find("cannot read " + folder + ": " + folder_cause), std::string::npos) << r.err;
}

TEST_F(CheckCli, UsageErrors) {
  // No arguments, an option without a file, and an unknown option. The valid file after -x does
  // not rescue the last one: nothing is checked and stdout stays empty.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--strict"}, {"-x", clean}}) {
    const CliRun r = capture(run_check_cli, args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: orvo check"), std::string::npos);
  }
  const CliRun help = capture(run_check_cli, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: orvo check [--strict] FILE..."), std::string::npos);
}

TEST_F(CheckCli, DoubleDashAllowsFileNamesStartingWithDash) {
  dir.write("-x.c4", "}\n");
  const auto oldCwd = std::filesystem::current_path();
  // The argument itself has to begin with a dash, which a full path would not, so the test moves
  // into the folder and names the file relatively. The current folder belongs to the whole process
  // and is put back before the expectations.
  std::filesystem::current_path(dir.path());
  const CliRun r = capture(run_check_cli, {"--", "-x.c4"});
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "-x.c4:1:1: warning: stray '}' with no open boundary\n");
}

TEST_F(CheckCli, StandardInput) {
  const std::string input = dir.write("input", "direction sideways\n").string();
  // Points the process's own stdin at the file, since "-" makes the command read from there.
  // Without the assertion a failed reopen could leave the command waiting for input.
  ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
  const CliRun r = capture(run_check_cli, {"-"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "<stdin>:1:1: error: unknown direction \"sideways\"; expected one of LR, TB, RL, BT\n");
}

// The language checks' warnings beside the parser's; drilldown targets are looked up on disk
// in the workspace: the given folder, else the file's folder (the temporary folder lies outside
// the current one).
TEST_F(CheckCli, ReportsTheLanguageChecks) {
  dir.write("sys/api.c4", "container handler \"Handler\"\n");
  // One level above sys, so ../outside.c4 is outside when the file's own folder is the workspace,
  // and inside when the temporary folder is given.
  dir.write("outside.c4", "person p \"P\"\n");
  const std::string context = dir.write("sys/context.c4",
                                        "container email \"Email\"\n"
                                        "person customer \"Customer\"\n"
                                        "emial -> customer \"sends\"\n"
                                        "drilldown email -> apii.c4\n"
                                        "drilldown email -> ../outside.c4\n"
                                        "contianer x \"X\"\n")
                                  .string();
  const std::string unknownId =
      context + ":3:1: warning: unknown element \"emial\"; did you mean \"email\"?\n";
  const std::string missing = context +
                              ":4:20: warning: drilldown target \"apii.c4\" does not exist; did "
                              "you mean \"api.c4\"?\n";
  const std::string outside =
      context + ":5:20: warning: drilldown target \"../outside.c4\" lies outside the workspace\n";
  // One misspelled keyword gives two warnings at the same place, the parser's first and then the
  // language check's suggestion.
  const std::string keyword =
      context + ":6:1: warning: unrecognized line: contianer x \"X\"\n" + context +
      ":6:1: warning: unknown keyword \"contianer\"; did you mean \"container\"?\n";
  const std::string unrelated =
      context + ":1:11: info: element \"email\" has no relationships\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"FileFolderIsTheWorkspace", {context}, 0, unknownId + missing + outside + keyword},
      {"StrictFails", {"--strict", context}, 1, unknownId + missing + outside + keyword},
      {"GivenWorkspace",
       {"--workspace", dir.str(), context},
       0,
       unknownId + missing + keyword},
      {"Unrelated",
       {"--unrelated", "--workspace", dir.str(), context},
       0,
       unrelated + unknownId + missing + keyword},
  };
  for (const auto& c : cases) {
    const CliRun r = capture(run_check_cli, c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  const CliRun noFolder = capture(run_check_cli, {context, "--workspace"});
  EXPECT_EQ(noFolder.code, 2);
  EXPECT_NE(noFolder.err.find("--workspace needs a folder"), std::string::npos);
}

// An info never fails a check, strict or not.
TEST_F(CheckCli, InfoNeverFails) {
  // "person " takes seven characters, so the info points at the id in column 8.
  const std::string lonely = dir.write("lonely.c4", "person p \"P\"\n").string();
  const CliRun r = capture(run_check_cli, {"--strict", "--unrelated", lonely});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, lonely + ":1:8: info: element \"p\" has no relationships\n");
}

TEST(ParseCli, PrintsModelJson) {
  testing::TempDir dir;
  // The CRLF line ends must not leak into the title, and the misplaced brace costs only a warning:
  // the person is kept as an ordinary element.
  const std::string file = dir.write("d.c4", "title T\r\nperson p \"P\" {\r\n").string();
  const CliRun r = capture(run_parse_cli, {file});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            R"({"title":"T","direction":"TB","scale":null,"elements":[{"id":"p","type":"person",)"
            R"("name":"P","technology":"","description":"","parent":null,"isBoundary":false}],)"
            R"("relationships":[],"drilldowns":{},"diagnostics":[{"severity":"warning","line":2,)"
            R"("column":1,"message":"'{' opens a nested scope only on 'boundary'; got 'person'"}]})"
            "\n");
}

TEST(ParseCli, Failures) {
  testing::TempDir dir;
  // \xC0\xAF is an overlong encoding, which UTF-8 forbids. It follows the six bytes of "title ",
  // hence offset 6.
  const std::string bad = dir.write("bad.c4", "title \xC0\xAF\n").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {"Missing", {(dir / "nope.c4").string()}, 1, "cannot read"},
      {"NotUtf8", {bad}, 1, "not valid UTF-8 text (bad byte at offset 6)"},
      {"NoFile", {}, 2, "usage: orvo parse FILE"},
      {"TwoFiles", {bad, bad}, 2, "usage: orvo parse FILE"},
  };
  for (const auto& c : cases) {
    const CliRun r = capture(run_parse_cli, c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    // Whoever pipes the JSON on gets either a whole model or nothing.
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(capture(run_parse_cli, {"--help"}).code, 0);
}

}  // namespace
}  // namespace orvo
