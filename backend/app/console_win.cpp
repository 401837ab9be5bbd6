// Windows: the arguments come from the wide command line (argv holds them in the ANSI code
// page, which cannot spell every file name), and the standard streams are set to binary mode.
// orvo.exe is a GUI program (no console window when started from Explorer); started from a
// console, its tools write to that console.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/console.h"
#include "support/wide_text.h"

namespace orvo {
namespace {

// The console's output code page before this program switched it to UTF-8; 0 when unchanged.
// The console outlives the program: the shell it belongs to gets its code page back.
UINT g_console_output_cp = 0;

void restore_console_output_cp() {
  if (g_console_output_cp != 0) ::SetConsoleOutputCP(g_console_output_cp);
}

// A console shows the UTF-8 output as text, until the program ends.
void console_output_in_utf8() {
  const UINT current = ::GetConsoleOutputCP();  // 0 without a console
  if (current == 0 || current == CP_UTF8) return;
  if (::SetConsoleOutputCP(CP_UTF8) == 0) return;
  g_console_output_cp = current;
  std::atexit(restore_console_output_cp);
}

}  // namespace

namespace {

// Streams the parent did not hand over (no pipe, no file) go to the parent's console, if it
// has one. The console does not wait for a GUI program: `start /wait orvo.exe --help` does.
void attach_parent_console() {
  const auto missing = [](DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE;
  };
  const bool out = missing(STD_OUTPUT_HANDLE) || ::_fileno(stdout) < 0;
  const bool err = missing(STD_ERROR_HANDLE) || ::_fileno(stderr) < 0;
  if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* ignored = nullptr;
  if (out) ::freopen_s(&ignored, "CONOUT$", "w", stdout);
  if (err) ::freopen_s(&ignored, "CONOUT$", "w", stderr);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  attach_parent_console();
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  console_output_in_utf8();
  int count = 0;
  wchar_t** wide_args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_args == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(wide_args[i]));
  ::LocalFree(wide_args);
  return args;
}

}  // namespace orvo
