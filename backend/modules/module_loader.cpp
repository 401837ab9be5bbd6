// The modules the executable carries inside and loads on first use, so that each tool loads
// only the libraries it needs: the window shell (GTK, WebKit), the rasteriser (librsvg, cairo)
// for PNG and PDF, and git (libgit2 and its TLS, SSH and Kerberos libraries). This file defines
// the functions those modules provide, declared in their usual headers, as calls into the
// module. A module is written to an anonymous memory file and opened from there, and stays
// loaded for the life of the process (the watcher thread emits into the shell).
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "fs/fs_error.h"
#include "modules/git_functions.h"
#include "modules/raster_functions.h"
#include "shell/window_shell.h"

extern "C" const char orvo_shell_module_start[];
extern "C" const char orvo_shell_module_end[];
extern "C" const char orvo_render_module_start[];
extern "C" const char orvo_render_module_end[];
extern "C" const char orvo_git_module_start[];
extern "C" const char orvo_git_module_end[];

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
  // The memory file stays open as long as the module stays loaded: the loader knows a
  // module by the path it was opened from, and a later module written to a file that got
  // the same descriptor number would be taken for this one (and lack its entry point).
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const std::string error = ::dlerror();
    ::close(fd);
    throw std::runtime_error(what + error);
  }
  return module;
}

template <typename Function>
Function entry_point(void* module, const char* name, const char* symbol) {
  void* found = ::dlsym(module, symbol);
  if (!found) throw std::runtime_error(std::string("load ") + name + " module: no entry point");
  return reinterpret_cast<Function>(found);
}

// The table of functions a module hands out from its entry point `symbol`.
template <typename Functions>
const Functions& module_functions(const char* name, const char* begin, const char* end,
                                  const char* symbol) {
  using Entry = const Functions* (*)();
  return *entry_point<Entry>(load_module(name, begin, end), name, symbol)();
}

const RasterFunctions& raster_module() {
  static const RasterFunctions& functions = module_functions<RasterFunctions>(
      "render", orvo_render_module_start, orvo_render_module_end, "orvo_raster_functions");
  return functions;
}

const GitFunctions& git_module() {
  static const GitFunctions& functions = module_functions<GitFunctions>(
      "git", orvo_git_module_start, orvo_git_module_end, "orvo_git_functions");
  return functions;
}

}  // namespace

std::vector<GitStatusEntry> git_status(const std::string& path) {
  return git_module().status(path);
}

RepoInfo git_repo_info(const std::string& path) { return git_module().repo_info(path); }

GitDiffResult git_diff(const std::string& path, const std::string& shown) {
  return git_module().diff(path, shown);
}

void git_revert(const std::string& path, const std::string& shown) {
  git_module().revert(path, shown);
}

GitOpResult git_commit(const std::string& folder, const std::string& message) {
  return git_module().commit(folder, message);
}

GitOpResult git_pull(const std::string& folder) { return git_module().pull(folder); }

GitOpResult git_push(const std::string& folder) { return git_module().push(folder); }

void run_window_shell(const AppPaths& paths, const CommandTable& commands,
                      const ShellOptions& options) {
  using RunShell = void (*)(const AppPaths&, const CommandTable&, const ShellOptions&);
  void* module = load_module("shell", orvo_shell_module_start, orvo_shell_module_end);
  entry_point<RunShell>(module, "shell", "orvo_shell_run")(paths, commands, options);
}

void run_serve(const AppPaths& paths, const CommandTable& commands, const ServeOptions& options) {
  using RunServe = void (*)(const AppPaths&, const CommandTable&, const ServeOptions&);
  void* module = load_module("shell", orvo_shell_module_start, orvo_shell_module_end);
  entry_point<RunServe>(module, "shell", "orvo_serve_run")(paths, commands, options);
}

std::string toPng(const std::string& svg, double wanted, bool alpha, std::string& error) {
  return raster_module().png(svg, wanted, alpha, error);
}

std::string toPdf(const std::string& svg, std::string& error) {
  return raster_module().pdf(svg, error);
}

}  // namespace orvo
