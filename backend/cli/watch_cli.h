// `orvo watch FOLDER`: the file watcher without a window. Prints each batch of
// "workspace:fs-change" as one JSON line until stopped (cli/stop_request.h).
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_watch_cli(const std::vector<std::string>& args);

}  // namespace orvo
