// Windows: the arguments come from the wide command line (argv holds them in the ANSI code
// page, which cannot spell every file name), and the standard streams are set to binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "app/console.h"
#include "support/wide_text.h"

namespace orvo {

std::vector<std::string> program_arguments(int argc, char** argv) {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);  // a console shows the UTF-8 output as text
  int count = 0;
  wchar_t** wide_args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_args == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(wide_args[i]));
  ::LocalFree(wide_args);
  return args;
}

}  // namespace orvo
