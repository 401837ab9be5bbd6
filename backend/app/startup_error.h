// A fatal start-up failure: the step's message and its cause.
#pragma once

#include <stdexcept>
#include <string>

namespace orvo {

struct StartupError : std::runtime_error {
  StartupError(const std::string& step, const std::string& cause)
      : std::runtime_error(step + ": " + cause) {}
};

}  // namespace orvo
