// The window on GTK 3 + WebKitGTK 4.1: the module's entry point.
#include <glib/gstdio.h>

#include <cstdlib>
#include <stdexcept>

#include "shell/gtk/gtk_host.h"
#include "shell/window_shell.h"

extern "C" void orvo_ui_register_resource(void);

namespace orvo::shell {
namespace {

// Whether the machine has a GPU that GL can draw with: a DRM render node the process may open.
bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    gchar* path = g_build_filename("/dev/dri", name, nullptr);
    found = g_access(path, R_OK | W_OK) == 0;
    g_free(path);
    if (found) break;
  }
  g_dir_close(dir);
  return found;
}

}  // namespace

// The module's entry point, looked up by the executable's loader.
extern "C" __attribute__((visibility("default"))) void orvo_shell_run(const AppPaths& paths,
                                                                      const CommandTable& commands,
                                                                      const ShellOptions& options) {
  // WebKit's optimising WebAssembly tier, when it inlines calls, runs the diagram core
  // (built with WebAssembly exceptions) several times slower than without inlining: a
  // 200-element render took 100+ ms instead of ~20 ms. The web process reads its engine
  // options from the environment it inherits; a value the user set stays.
  g_setenv("JSC_useOMGInlining", "false", FALSE);
  // Without a GPU (a virtual machine, a remote or virtual display) Mesa runs GL in software,
  // and WebKit drawing through it is slower than drawing on the CPU: the restored window's
  // first frame came ~60 ms later with Skia's GPU path and another ~25 ms later with
  // accelerated compositing. The DMA-BUF renderer, of no use then, also set up GL in both
  // processes before the page was asked for (~50 ms in this one). A value the user set stays.
  const bool gpu = has_render_node();
  if (!gpu) {
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  }
  g_set_prgname("com.orvo.app");
  g_set_application_name("orvo");
  if (!gtk_init_check(nullptr, nullptr))
    throw std::runtime_error("failed to initialize GTK: cannot open display");
  orvo_ui_register_resource();

  // The shell lives until the process ends: the watcher thread may still emit into it.
  auto* core = new ShellCore({paths, commands, options.launch});
  const bool software =
      !gpu || options.automation || std::getenv("ORVO_SOFTWARE_RENDERING") != nullptr;
  auto* page = new WebKitPage(*core, {options.automation, software});
  auto* window = new GtkWindowOps(*core);
  auto* dialogs = new GtkDialogs(window->window());
  core->attach(*window, *dialogs, *page);
  page->place_in(*window);

  // Hidden until the page has restored its geometry and asks to be shown; realized but not
  // mapped, so the page loads and runs meanwhile.
  gtk_widget_realize(GTK_WIDGET(window->window()));
  gtk_main();
  // The window is gone. A command still running finishes (a write or a commit is not cut
  // off halfway) before the process ends, unless it hangs past the stop grace; commands not
  // started are dropped.
  core->stop();
}

}  // namespace orvo::shell
