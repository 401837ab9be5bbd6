// Windows: the child process with CreateProcessW, no shell and no console window, in a job
// object so that the time-out ends the whole tree it started (git starts helpers of its own).
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <future>
#include <vector>

#include "git/git_error.h"
#include "git/process.h"
#include "support/os_error.h"
#include "support/wide_text.h"
#include "support/win_handle.h"

namespace orvo {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail_last() {
  throw GitError::io(os_error_text(static_cast<int>(::GetLastError())));
}

// Our environment with `overrides` ("NAME=value") added or replacing ours, and PATH cut down
// by child_search_path; names compare without regard to case, as Windows has them.
std::wstring environment_block(const std::vector<std::string>& overrides) {
  std::vector<std::wstring> added;
  for (const std::string& item : overrides) added.push_back(wide(item));
  auto name_of = [](const std::wstring& entry) {
    // "=C:=C:\x" entries (the per-drive folders) begin with "=": the name runs to the next "=".
    const std::size_t eq = entry.find(L'=', 1);
    std::wstring name = entry.substr(0, eq);
    for (wchar_t& c : name) c = static_cast<wchar_t>(::towupper(c));
    return name;
  };
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::wstring current(entry);
    const std::wstring name = name_of(current);
    bool replaced = false;
    for (const std::wstring& item : added) replaced = replaced || name_of(item) == name;
    if (replaced) continue;
    if (name == L"PATH") {
      const std::wstring value = current.substr(std::min(current.size(), name.size() + 1));
      if (const auto folders = child_search_path(narrow(value)))
        block.append(current.substr(0, name.size() + 1)).append(wide(*folders)).push_back(L'\0');
      continue;
    }
    block.append(current).push_back(L'\0');
  }
  if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
  for (const std::wstring& item : added) block.append(item).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// The executable `program` names, looked up in the absolute_folders of PATH only. Left to itself,
// CreateProcessW would first try the folder of this executable and the current folder, where
// a git.exe planted in a workspace would be run. A name with a folder in it is taken as is;
// only .exe files are found, since a batch file would run through the command shell.
std::wstring executable_path(const std::string& program) {
  std::wstring name = wide(program);
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  const auto has_exe = [&name] {
    if (name.size() < 4) return false;
    std::wstring tail = name.substr(name.size() - 4);
    for (wchar_t& c : tail) c = static_cast<wchar_t>(::towlower(c));
    return tail == L".exe";
  };
  if (!has_exe()) name += L".exe";
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(size == 0 ? 0 : ::GetEnvironmentVariableW(L"PATH", path.data(), size));
  for (const std::string& absolute : absolute_folders(narrow(path))) {
    std::wstring folder = wide(absolute);
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::wstring candidate = folder + name;
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return candidate;
  }
  throw GitError::io(program_not_found_text(program));
}

// The child's working folder as CreateProcessW takes it: fewer than MAX_PATH characters, with
// or without long-path awareness (a longer one is refused, or under wine never starts). A
// deeper folder is left to the caller to name in the arguments (git's -C), and the child
// starts in the system folder, where nothing of a workspace can be.
std::wstring working_folder(const std::string& folder) {
  std::wstring cwd = wide(folder);
  for (wchar_t& c : cwd) {
    if (c == L'/') c = L'\\';
  }
  if (cwd.size() < MAX_PATH - 1) return cwd;
  std::wstring system(MAX_PATH, L'\0');
  system.resize(::GetSystemDirectoryW(system.data(), MAX_PATH));
  return system;
}

// Reads a pipe to its end on a thread of its own.
std::future<std::string> read_all(HANDLE pipe) {
  return std::async(std::launch::async, [pipe] {
    std::string sink;
    char chunk[65536];
    DWORD n = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) != 0 && n > 0) sink.append(chunk, n);
    return sink;  // the end, or a broken pipe once every writer is gone
  });
}

}  // namespace

std::string find_program(const std::string& program) { return narrow(executable_path(program)); }

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  WinHandle out_read, out_write, err_read, err_write;
  if (::CreatePipe(out_read.out(), out_write.out(), &inherit, 0) == 0) fail_last();
  if (::CreatePipe(err_read.out(), err_write.out(), &inherit, 0) == 0) fail_last();
  ::SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  // Standard input at end of input: nothing can be answered there.
  WinHandle null_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr));
  if (null_in.get() == INVALID_HANDLE_VALUE) fail_last();

  // Only these three handles reach the child.
  HANDLE inherited[] = {null_in.get(), out_write.get(), err_write.get()};
  SIZE_T attribute_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_buffer(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_buffer.data());
  if (::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) == 0) fail_last();
  ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = attributes;

  const std::wstring executable = executable_path(program);
  std::wstring command_line;
  append_command_argument(command_line, wide(program));
  for (const std::string& arg : args) append_command_argument(command_line, wide(arg));
  std::wstring environment = environment_block(options.env_set);
  const std::wstring cwd = working_folder(options.cwd);

  // The job ends every process in it when its last handle closes, so no helper outlives us.
  WinHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) fail_last();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits) == 0)
    fail_last();

  // Suspended until it is in the job, so that nothing it starts escapes the job. A job of
  // our own that refuses to nest ours (older systems, some service hosts) may let the child
  // break away from it instead. A child that can be put in no job never runs: the time-out
  // could end neither its helpers nor, while they hold its pipes, the wait for its output.
  PROCESS_INFORMATION process{};
  DWORD assign_error = 0;
  for (const DWORD breakaway : {DWORD{0}, DWORD{CREATE_BREAKAWAY_FROM_JOB}}) {
    const BOOL started = ::CreateProcessW(
        executable.c_str(), command_line.data(), nullptr, nullptr, TRUE,
        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
            EXTENDED_STARTUPINFO_PRESENT | breakaway,
        environment.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup.StartupInfo, &process);
    if (started == 0) {
      if (breakaway != 0) break;  // breaking away is not allowed either
      ::DeleteProcThreadAttributeList(attributes);
      fail_last();
    }
    if (::AssignProcessToJobObject(job.get(), process.hProcess) != 0) {
      assign_error = 0;
      break;
    }
    assign_error = ::GetLastError();
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    process = PROCESS_INFORMATION{};
  }
  ::DeleteProcThreadAttributeList(attributes);
  if (process.hProcess == nullptr) {
    throw GitError::io("cannot put " + program +
                       " in a job of its own: " + os_error_text(static_cast<int>(assign_error)));
  }
  const WinHandle process_handle(process.hProcess);
  const WinHandle thread_handle(process.hThread);
  ::ResumeThread(process.hThread);
  // The child holds its own copies now; ours would keep the pipes open forever.
  out_write.close();
  err_write.close();
  null_in.close();

  std::future<std::string> out = read_all(out_read.get());
  std::future<std::string> err = read_all(err_read.get());
  ProcessResult result;
  const Clock::time_point deadline = Clock::now() + options.timeout;
  result.timed_out = out.wait_until(deadline) == std::future_status::timeout ||
                     err.wait_until(deadline) == std::future_status::timeout;
  if (!result.timed_out) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const DWORD wait = static_cast<DWORD>(std::max<std::int64_t>(0, left.count()));
    result.timed_out = ::WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT;
  }
  if (result.timed_out) {
    ::TerminateJobObject(job.get(), 1);  // the whole tree, whose pipe ends close with it
    ::WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code) != 0)
      result.exit_status = static_cast<int>(code);
  }
  result.out = out.get();
  result.err = err.get();
  return result;
}

}  // namespace orvo
