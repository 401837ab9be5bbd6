// The executable carries the window shell as an embedded module and loads it only when a
// window opens, so the command-line tools start without GTK and WebKit (well over a hundred
// shared libraries).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "fs/fs_error.h"
#include "shell/window_shell.h"

extern "C" const char orvo_shell_module_start[];
extern "C" const char orvo_shell_module_end[];

namespace orvo {
namespace {

using RunShell = void (*)(const AppPaths&, const CommandTable&, const ShellOptions&);

void* load_shell_module() {
  const int fd = ::memfd_create("orvo-shell", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("load window shell: " + os_error_text(errno));
  const char* at = orvo_shell_module_start;
  while (at < orvo_shell_module_end) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(orvo_shell_module_end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("load window shell: " + os_error_text(errno));
    at += n;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // The module stays loaded for the life of the process: the watcher thread emits into it.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (!module) throw std::runtime_error(std::string("load window shell: ") + ::dlerror());
  return module;
}

}  // namespace

void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options) {
  void* module = load_shell_module();
  auto run = reinterpret_cast<RunShell>(::dlsym(module, "orvo_shell_run"));
  if (!run) throw std::runtime_error("load window shell: the module has no entry point");
  run(paths, commands, options);
}

}  // namespace orvo
