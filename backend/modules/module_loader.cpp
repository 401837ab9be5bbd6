// Loads a module from bytes compiled into the executable: written to an anonymous memory
// file and opened from there. Modules stay loaded for the life of the process (the watcher
// thread emits into the shell).
#include "modules/module_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "fs/fs_error.h"
#include "shell/window_shell.h"

extern "C" const char orvo_shell_module_start[];
extern "C" const char orvo_shell_module_end[];
extern "C" const char orvo_render_module_start[];
extern "C" const char orvo_render_module_end[];

namespace orvo {
namespace {

void* load_module(const char* name, const char* begin, const char* end) {
  const std::string what = std::string("load ") + name + " module: ";
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(what + os_error_text(errno));
  for (const char* at = begin; at < end;) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      ::close(fd);
      throw std::runtime_error(what + os_error_text(code));
    }
    at += n;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (!module) throw std::runtime_error(what + ::dlerror());
  return module;
}

template <typename Function>
Function entry_point(void* module, const char* name, const char* symbol) {
  void* found = ::dlsym(module, symbol);
  if (!found) throw std::runtime_error(std::string("load ") + name + " module: no entry point");
  return reinterpret_cast<Function>(found);
}

}  // namespace

void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options) {
  using RunShell = void (*)(const AppPaths&, const CommandTable&, const ShellOptions&);
  void* module = load_module("shell", orvo_shell_module_start, orvo_shell_module_end);
  entry_point<RunShell>(module, "shell", "orvo_shell_run")(paths, commands, options);
}

int run_render_module(const std::vector<std::string>& args) {
  using RunRender = int (*)(const std::vector<std::string>&);
  void* module = load_module("render", orvo_render_module_start, orvo_render_module_end);
  return entry_point<RunRender>(module, "render", "orvo_render_run")(args);
}

}  // namespace orvo
