// The render module's entry point: `orvo render` with librsvg and cairo.
#include <string>
#include <vector>

#include "cli/render_cli.h"

extern "C" __attribute__((visibility("default"))) int orvo_render_run(
    const std::vector<std::string>& args) {
  return orvo::run_render_cli(args);
}
