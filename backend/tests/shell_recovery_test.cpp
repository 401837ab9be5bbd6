// The window's answer to a failing web view: recover once, give up on a failure that follows
// before the recovered page has settled, and let helpers and a busy page be.
#include <gtest/gtest.h>

#include <vector>

#include "shell/win/page_recovery.h"

namespace orvo::shell {
namespace {

using namespace std::chrono_literals;

// A step: a failure at `at` seconds with the expected answer, or (loaded) the page loading.
struct Step {
  int at;
  bool loaded;
  ViewFailure failure;
  Recovery expected;
};

TEST(PageRecovery, RecoversOnceThenGivesUpUnlessTheRecoveredPageSettled) {
  using F = ViewFailure;
  using R = Recovery;
  const struct {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"the page's process twice, the second before its page loaded",
       {{0, false, F::page_exited, R::reload}, {1, false, F::page_exited, R::give_up}}},
      {"the browser's process, then the page's soon after loading",
       {{0, false, F::browser_exited, R::restart_browser},
        {2, true, {}, {}},
        {30, false, F::page_exited, R::give_up}}},
      {"a failure a minute after the recovered page loaded counts as a first one",
       {{0, false, F::page_exited, R::reload},
        {2, true, {}, {}},
        {62, false, F::browser_exited, R::restart_browser},
        {63, false, F::page_exited, R::give_up}}},
      {"a page that loaded long ago before any failure",
       {{0, true, {}, {}}, {600, false, F::page_exited, R::reload}}},
      {"helpers and a busy page change nothing, before or after a recovery",
       {{0, false, F::helper_exited, R::none},
        {1, false, F::page_unresponsive, R::none},
        {2, false, F::page_exited, R::reload},
        {3, false, F::helper_exited, R::none},
        {4, false, F::page_unresponsive, R::none},
        {5, false, F::browser_exited, R::give_up}}},
  };
  const auto start = PageRecovery::Clock::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PageRecovery recovery;
    for (const Step& step : c.steps) {
      const auto now = start + std::chrono::seconds(step.at);
      if (step.loaded)
        recovery.loaded(now);
      else
        EXPECT_EQ(recovery.failed(step.failure, now), step.expected) << "at " << step.at << " s";
    }
  }
}

}  // namespace
}  // namespace orvo::shell
