// The process's command line and standard streams as the tools use them.
#pragma once

#include <string>
#include <vector>

namespace orvo {

// The arguments after the program name, as UTF-8; sets the standard streams up to pass bytes
// unchanged (no line-end translation), so output is the same on every platform.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace orvo
