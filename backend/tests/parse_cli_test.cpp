#include "cli/parse_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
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

TEST(ParseCli, PrintsModelJson) {
  testing::TempDir dir;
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
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_EQ(capture(run_parse_cli, {"--help"}).code, 0);
}

}  // namespace
}  // namespace orvo
