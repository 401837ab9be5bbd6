/*
 * Runs the check command in-process through capture and compares its exit code, standard output
 * and standard error with exact expectations. The fixture writes small diagrams to a temporary
 * folder, and the tests build the expected findings from those files' paths. Together they cover
 * the text, JSON, GitHub and SARIF forms, folder and standard input, workspace lookups and usage
 * errors. Tests that need relative names switch the process's current folder around the run and
 * put it back before checking anything.
 */
#include "cli/check_cli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/diagnostic_format.h"
#include "support/cli_capture.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

using testing::capture;
using testing::CliRun;

// Gives a test three files of rising severity: one without findings, one with a warning, and one
// with a warning followed by an error. The members hold the full paths, because findings repeat
// the name they were given.
class CheckCli : public ::testing::Test {
 protected:
  // Must stay the first member: members are initialized in declaration order, and the strings
  // below write into this folder.
  testing::TempDir dir;
  std::string clean = dir.write("clean.c4", "title T\nperson p \"P\"\n").string();
  // The two leading spaces put the finding at column 3, which shows that columns start at the
  // first word and not at the line's start.
  std::string warns = dir.write("warns.c4", "person p \"P\"\n  bogus line\n").string();
  // The first line is only a warning, so the exit code of 1 for this file without --strict comes
  // from the second.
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
      {"TextIsTheDefault",
       {"--format", "text", warns},
       0,
       warns + ":2:3: warning: unrecognized line: bogus line\n"},
  };
  // Whole outputs are compared, so a changed order, an extra line or a summary would fail too.
  // Findings belong on standard output; standard error has to stay empty when the files can be
  // read.
  for (const auto& c : cases) {
    const CliRun r = capture(run_check_cli, c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

TEST_F(CheckCli, UnreadableFilesFailButOthersAreChecked) {
  const std::string missing = (dir / "missing.c4").string();
  // Offsets count from 0: "title Gr" takes bytes 0 to 7, so the bad byte FC is at 8. The literal
  // is split before the "e" because a hex escape takes in as many hex digits as follow it.
  const std::string latin1 = dir.write("latin1.c4",
                                       "title Gr\xFC\xDF"
                                       "e\n")
                                 .string();
  const CliRun r = capture(run_check_cli, {missing, latin1, warns});
  // The readable file has just a warning and --strict is not given, so the 1 is due to the
  // unreadable files.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, warns + ":2:3: warning: unrecognized line: bogus line\n");
  EXPECT_NE(r.err.find("cannot read " + missing + ": No such file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot read " + latin1 + ": not valid UTF-8 text (bad byte at offset 8)"),
            std::string::npos)
      << r.err;
}

// A folder stands for every .c4 file below it, in the tree's order, named by the folder given
// and the path below it; hidden folders and other files are left out.
TEST(CheckCliFolders, CheckEveryDiagramBelowAFolder) {
  testing::TempDir dir;
  dir.write("ws/b.c4", "bogus\n");
  dir.write("ws/a/deep/x.c4", "}\n");
  dir.write("ws/a/notes.txt", "bogus\n");
  dir.write("ws/.hidden/h.c4", "bogus\n");
  dir.write("single.c4", "bogus two\n");
  dir.mkdir("empty");
  // The current folder belongs to the whole process. It is restored right after the run, before
  // the expectations, so a failed one can't leave later tests in a deleted folder.
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Relative arguments stay relative in the output, and "empty/" keeps its slash in the message. A
  // folder without diagrams gives a note but doesn't change the exit code.
  const CliRun r = capture(run_check_cli, {"ws", "single.c4", "empty/"});
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "ws/a/deep/x.c4:1:1: warning: stray '}' with no open boundary\n"
            "ws/b.c4:1:1: warning: unrecognized line: bogus\n"
            "single.c4:1:1: warning: unrecognized line: bogus two\n");
  EXPECT_EQ(r.err, "orvo check: no .c4 file under empty/\n");
}

// The machine-readable forms carry the same findings with a range and a code.
TEST_F(CheckCli, JsonLinesAndGithubAnnotations) {
#ifdef _WIN32
  const char* oddName = "a,b.c4";  // no colon in a Windows name
#else
  const char* oddName = "a,b:c.c4";
#endif
  // The name holds characters that separate fields in a GitHub annotation. The first line has 2 +
  // 5 + 2 + 6 = 15 characters, so its exclusive end column is 16, although the message leaves out
  // the indent and the comment.
  const std::string odd = dir.write(oddName, "  bogus  # note\n\u00e9\U0001F600 x\n").string();
  const CliRun json = capture(run_check_cli, {"--format", "json", odd, errs});
  EXPECT_EQ(json.code, 1);
  std::istringstream lines(json.out);
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  // Two findings from each file, in argument order. Later rows are indexed directly, so a wrong
  // count has to stop the test here.
  ASSERT_EQ(rows.size(), 4u) << json.out;
  // Built as an object: a Windows path's backslashes must not be pasted into JSON text.
  EXPECT_EQ(rows[0], (nlohmann::json{{"file", odd},
                                     {"line", 1},
                                     {"column", 3},
                                     {"endLine", 1},
                                     {"endColumn", 16},
                                     {"severity", "warning"},
                                     {"code", "unrecognized-line"},
                                     {"message", "unrecognized line: bogus"}}));
  // The range runs to the end of the line, comment included; é is one UTF-16 unit, the emoji two.
  EXPECT_EQ(rows[1]["endColumn"], 6);
  // Row 3 is the second finding of the second file, the unknown direction.
  EXPECT_EQ(rows[3]["severity"], "error");
  EXPECT_EQ(rows[3]["code"], "unknown-direction");

  // This run also covers the joined spelling of the option; the JSON run passes the value as a
  // separate argument.
  const CliRun gh = capture(run_check_cli, {"--format=github", odd, errs});
  EXPECT_EQ(gh.code, 1);
  std::string escaped = odd;
  // Each separator becomes three characters, so the search resumes behind them: "a,b:c.c4" turns
  // into "a%2Cb%3Ac.c4". On Windows the drive's colon is escaped the same way.
  for (std::size_t i = 0; (i = escaped.find_first_of(",:", i)) != std::string::npos; i += 3)
    escaped.replace(i, 1, escaped[i] == ',' ? "%2C" : "%3A");
  EXPECT_EQ(gh.out.substr(0, gh.out.find('\n')),
            "::warning file=" + escaped +
                ",line=1,col=3,endLine=1,endColumn=16,title=orvo unrecognized-line::"
                "unrecognized line: bogus");
  // "direction up" is 12 characters long, which gives the end column 13.
  EXPECT_NE(gh.out.find(",line=2,col=1,endLine=2,endColumn=13,title=orvo unknown-direction::"
                        "unknown direction \"up\"; expected one of LR, TB, RL, BT\n"),
            std::string::npos)
      << gh.out;
}

TEST_F(CheckCli, SarifLogHoldsResultsRulesAndUnreadableFiles) {
  const std::string missing = (dir / "missing one.c4").string();
  const CliRun r = capture(run_check_cli, {"--format", "sarif", warns, errs, missing});
  EXPECT_EQ(r.code, 1);
  const auto log = nlohmann::json::parse(r.out);
  EXPECT_EQ(log["version"], "2.1.0");
  const auto& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "orvo");
  const auto& rules = run["tool"]["driver"]["rules"];
  // Three findings but two rules: the unrecognized line occurs in both files and is listed once.
  // The rules are in order of id, not of appearance, so the direction error found last refers to
  // index 0.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]["id"], "unknown-direction");
  EXPECT_EQ(rules[1]["id"], "unrecognized-line");
  const auto& results = run["results"];
  // The missing file adds no result. It is reported as a notification of the invocation instead.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2]["ruleId"], "unknown-direction");
  EXPECT_EQ(results[2]["ruleIndex"], 0);
  EXPECT_EQ(results[2]["level"], "error");
  const auto& location = results[2]["locations"][0]["physicalLocation"];
  // The temporary folder lies outside the current one: a file: URI without a base id.
  EXPECT_EQ(location["artifactLocation"],
            nlohmann::json::parse(R"({"uri":")" + sarifArtifact(errs, "").uri + R"("})"));
  // Regions use the same 1-based columns and exclusive end as the other formats.
  EXPECT_EQ(location["region"], nlohmann::json::parse(R"({"startLine":2,"startColumn":1,)"
                                                      R"("endLine":2,"endColumn":13})"));
  const auto& invocation = run["invocations"][0];
  EXPECT_EQ(invocation["executionSuccessful"], false);
  EXPECT_NE(invocation["toolExecutionNotifications"][0]["message"]["text"].get<std::string>().find(
                "cannot read " + missing),
            std::string::npos);
  // The same findings give the same bytes.
  EXPECT_EQ(capture(run_check_cli, {"--format", "sarif", warns, errs, missing}).out, r.out);
}

// Run from a checkout, the log names its files relative to it under %SRCROOT%, which
// originalUriBaseIds resolves to the folder; a file outside it keeps a file: URI.
TEST_F(CheckCli, SarifNamesFilesBelowTheCurrentFolderRelativeToIt) {
  testing::TempDir elsewhere;
  const std::string outside = elsewhere.write("outside.c4", "bogus\n").string();
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Asked of the system after the switch and not taken from dir.path(), since the two can differ
  // when a link is part of the path.
  const std::string root = std::filesystem::current_path().generic_string();
  // One file is named relatively and two by full path. The full path of errs.c4 must still come
  // out relative, because it lies below the current folder.
  const CliRun r = capture(run_check_cli, {"--format", "sarif", "warns.c4", errs, outside});
  std::filesystem::current_path(oldCwd);
  const auto run = nlohmann::json::parse(r.out)["runs"][0];
  // A drive path (C:/...) takes a third slash after file://, as a POSIX path has its own.
  const std::string rootUri = (root.front() == '/' ? "file://" : "file:///") + root + "/";
  EXPECT_EQ(run["originalUriBaseIds"]["%SRCROOT%"]["uri"], rootUri);
  std::vector<std::string> locations;
  // Comparing the dumped objects also rules out extra keys: a file outside has no uriBaseId at
  // all. errs.c4 appears twice, once for each of its findings.
  for (const auto& result : run["results"])
    locations.push_back(result["locations"][0]["physicalLocation"]["artifactLocation"].dump());
  EXPECT_EQ(locations, (std::vector<std::string>{
                           R"({"uri":"warns.c4","uriBaseId":"%SRCROOT%"})",
                           R"({"uri":"errs.c4","uriBaseId":"%SRCROOT%"})",
                           R"({"uri":"errs.c4","uriBaseId":"%SRCROOT%"})",
                           R"({"uri":")" + sarifArtifact(outside, "").uri + R"("})",
                       }));
}

// Covers the mapping by itself, without touching the disk. Containment goes by whole path parts,
// so /wsx is not below /ws, and "." and ".." are resolved first: ../up.c4 in /ws/sub is /ws/up.c4,
// outside the base. Escapes are made from UTF-8 bytes, ü giving %C3%BC, and "#" becomes %23
// because it would otherwise start a fragment. With an empty base nothing counts as below it, yet
// a relative name stays relative.
TEST(SarifArtifact, FilesBelowTheBaseAreRelativeOthersFileUris) {
  const struct {
    const char* file;
    const char* base;
    const char* uri;
    bool underBase;
  } cases[] = {
#ifdef _WIN32
      {"C:\\ws\\a b.c4", "C:/ws", "a%20b.c4", true},
      {"C:\\other\\a.c4", "C:/ws", "file:///C:/other/a.c4", false},
      {"D:\\ws\\a.c4", "C:/ws", "file:///D:/ws/a.c4", false},
      {"docs\\a.c4", "C:/ws", "docs/a.c4", true},
#else
      {"/ws/docs/a b.c4", "/ws", "docs/a%20b.c4", true},
      {"/ws/./docs/../x/\u00fc#1.c4", "/ws/", "x/%C3%BC%231.c4", true},
      {"/wsx/a.c4", "/ws", "file:///wsx/a.c4", false},
      {"/other/a b.c4", "/ws", "file:///other/a%20b.c4", false},
      {"../up.c4", "/ws/sub", "file:///ws/up.c4", false},
      {"/ws/a b.c4", "", "file:///ws/a%20b.c4", false},
#endif
      {"docs/arch/a.c4", "/ws", "docs/arch/a.c4", true},
      {"./docs/a.c4", "/ws", "docs/a.c4", true},
      {"my docs/\u00fc#1.c4", "", "my%20docs/%C3%BC%231.c4", false},
  };
  for (const auto& c : cases) {
    const SarifArtifact a = sarifArtifact(c.file, c.base);
    EXPECT_EQ(a.uri, c.uri) << c.file << " in " << c.base;
    EXPECT_EQ(a.underBase, c.underBase) << c.file << " in " << c.base;
  }
}

TEST_F(CheckCli, UsageErrors) {
  // In turn: no arguments, an option but no file, an unknown option, an unknown format, and a
  // format option without its value.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--strict"}, {"-x", clean}, {"--format", "xml", clean}, {clean, "--format"}}) {
    const CliRun r = capture(run_check_cli, args);
    // Status 2 keeps a wrong call apart from a failed check, which gives 1. The usage text goes to
    // standard error here, but to standard output when --help asks for it.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: orvo check"), std::string::npos);
  }
  const CliRun help = capture(run_check_cli, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: orvo check [--strict] [--format text|json|github|sarif]"),
            std::string::npos);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
}

// The language checks' warnings beside the parser's; drilldown targets are looked up on disk
// in the workspace: the given folder, else the file's folder (the temporary folder lies outside
// the current one).
TEST_F(CheckCli, ReportsTheLanguageChecks) {
  // This neighbour makes "api.c4" available as the suggestion for the mistyped "apii.c4".
  dir.write("sys/api.c4", "container handler \"Handler\"\n");
  dir.write("outside.c4", "person p \"P\"\n");
  // The target of a drilldown starts at column 20: "drilldown email -> " is 19 characters long.
  // The line with "emial" names customer correctly, so only email is left without a relationship.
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
  // A mistyped keyword: once, the parser's text with the suggestion.
  const std::string keyword = context +
                              ":6:1: warning: unrecognized line: contianer x \"X\" \u2014 did you "
                              "mean \"container\"?\n";
  // Drilldowns don't count as relationships, so email is still reported. This info has the lowest
  // line number and therefore comes first in the expected output.
  const std::string unrelated = context + ":1:11: info: element \"email\" has no relationships\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"FileFolderIsTheWorkspace", {context}, 0, unknownId + missing + outside + keyword},
      {"StrictFails", {"--strict", context}, 1, unknownId + missing + outside + keyword},
      {"GivenWorkspace", {"--workspace", dir.str(), context}, 0, unknownId + missing + keyword},
      {"Unrelated",
       {"--unrelated", "--workspace", dir.str(), context},
       0,
       unrelated + unknownId + missing + keyword},
  };
  // With the parent folder as workspace, ../outside.c4 lies inside it and exists, so that warning
  // disappears. By default the workspace is sys, and the same target lies outside.
  for (const auto& c : cases) {
    const CliRun r = capture(run_check_cli, c.args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
  // As the last argument the option has no value, which is a usage error even though a file was
  // given.
  const CliRun noFolder = capture(run_check_cli, {context, "--workspace"});
  EXPECT_EQ(noFolder.code, 2);
  EXPECT_NE(noFolder.err.find("--workspace needs a folder"), std::string::npos);
}

// An info never fails a check, strict or not.
TEST_F(CheckCli, InfoNeverFails) {
  const std::string lonely = dir.write("lonely.c4", "person p \"P\"\n").string();
  // --unrelated is needed for the info to appear at all, and --strict would turn a warning into a
  // failure. Column 8 is where the element's id starts, after "person ".
  const CliRun r = capture(run_check_cli, {"--strict", "--unrelated", lonely});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, lonely + ":1:8: info: element \"p\" has no relationships\n");
}

TEST_F(CheckCli, DoubleDashAllowsFileNamesStartingWithDash) {
  dir.write("-x.c4", "}\n");
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The name has to be relative, since a full path wouldn't begin with a dash. Without "--" it
  // would be taken for an option, as "-x" is in UsageErrors.
  const CliRun r = capture(run_check_cli, {"--", "-x.c4"});
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "-x.c4:1:1: warning: stray '}' with no open boundary\n");
}

TEST_F(CheckCli, StandardInput) {
  const std::string input = dir.write("input", "direction sideways\n").string();
  // The command reads the process's own standard input, so the stream itself is pointed at a file.
  // Binary mode keeps Windows from translating line ends.
  ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
  // A lone dash stands for standard input, and findings name it <stdin> in place of a path.
  const CliRun r = capture(run_check_cli, {"-"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "<stdin>:1:1: error: unknown direction \"sideways\"; expected one of LR, TB, RL, BT\n");
}

}  // namespace
}  // namespace orvo
