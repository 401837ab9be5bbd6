// The Windows test program's entry: the suites, or one of the child processes the process
// runner's cases start (this same program, so no other tool is needed under wine).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "app/console.h"
#include "git/process.h"
#include "support/wide_text.h"

namespace {

// --orvo-child=echo ARGS...: prints each argument on its own line, "err" to stderr, exits 3.
// --orvo-child=env NAME: prints the value of the environment variable NAME.
// --orvo-child=tree PIDFILE: starts a grandchild that sleeps, writes its id to PIDFILE, sleeps.
// --orvo-child=sleep: sleeps for a minute.
// --orvo-child=console FILE: sets the standard streams up as orvo does, writes the console's
// output code page to FILE, and ends.
// --orvo-child=nested: runs "--orvo-child=sleep" through run_process with a time-out of one
// second, from inside the job that started this child; prints "timed out" or the error.
int run_child(const std::wstring& mode, int argc, wchar_t** argv) {
  if (mode == L"echo") {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    for (int i = 2; i < argc; ++i) std::printf("%s\n", orvo::narrow(argv[i]).c_str());
    std::fprintf(stderr, "err");
    return 3;
  }
  if (mode == L"env" && argc == 3) {
    const DWORD size = ::GetEnvironmentVariableW(argv[2], nullptr, 0);
    std::wstring value(size, L'\0');
    value.resize(size == 0 ? 0 : ::GetEnvironmentVariableW(argv[2], value.data(), size));
    std::printf("%s", orvo::narrow(value).c_str());
    return 0;
  }
  if (mode == L"console" && argc == 3) {
    orvo::program_arguments(0, nullptr);
    if (FILE* out = _wfopen(argv[2], L"w")) {
      std::fprintf(out, "%u", ::GetConsoleOutputCP());
      std::fclose(out);
    }
    return 0;
  }
  if (mode == L"nested") {
    orvo::ProcessOptions options;
    options.timeout = std::chrono::seconds(1);
    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    try {
      const orvo::ProcessResult run =
          orvo::run_process(orvo::narrow(self), {"--orvo-child=sleep"}, options);
      std::printf("%s\n", run.timed_out ? "timed out" : "ended");
    } catch (const std::exception& e) {
      std::printf("error: %s\n", e.what());
    }
    return 0;
  }
  if (mode == L"tree" && argc == 3) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    std::wstring line = L"\"" + self + L"\" --orvo-child=sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &startup, &process) == 0)
      return 2;
    if (FILE* out = _wfopen(argv[2], L"w")) {
      std::fprintf(out, "%lu", process.dwProcessId);
      std::fclose(out);
    }
  }
  ::Sleep(60000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int wide_count = 0;
  wchar_t** wide_args = ::CommandLineToArgvW(::GetCommandLineW(), &wide_count);
  const std::wstring prefix = L"--orvo-child=";
  if (wide_count >= 2 && std::wstring(wide_args[1]).starts_with(prefix))
    return run_child(std::wstring(wide_args[1]).substr(prefix.size()), wide_count, wide_args);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
