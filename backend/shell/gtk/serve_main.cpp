// `orvo serve` on Linux: a GLib main loop is the shell's thread; GTK's dialogs when there is
// a display, none without one (the page then asks for paths itself).
#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "commands/command.h"
#include "git/process.h"
#include "shell/gtk/gtk_host.h"
#include "shell/serve/app_window.h"
#include "shell/serve/serve_host.h"
#include "shell/serve/socket.h"
#include "shell/window_shell.h"

namespace orvo::shell {
namespace {

class ResourceAssets : public serve::AssetSource {
 public:
  std::optional<std::string> ui_file(const std::string& path) override {
    const std::string resource = "/orvo/ui" + path;
    GBytes* bytes =
        g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data, size);
    g_bytes_unref(bytes);
    return text;
  }
  std::string bridge_script() override { return load_resource_text("/orvo/page/bridge.js"); }
};

// Without a display: no dialog can be shown, nothing can be handed to a desktop.
class NoDesktop : public NativeDialogs {
 public:
  void pick_folder(const std::string&, DialogDone) override { refuse(); }
  void save_file(const SaveDialogOptions&, DialogDone) override { refuse(); }
  bool open_url(const std::string&) override { return false; }
  void reveal_path(const std::string&) override { refuse(); }
  void write_clipboard(const std::string&) override { refuse(); }

 private:
  [[noreturn]] static void refuse() { throw CommandError("not available without a display"); }
};

gboolean run_task(gpointer data) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

// The address in the user's browser: an app window where that browser offers one, else its
// ordinary tab. The browser's program is looked up in PATH's absolute folders only.
bool open_in_browser(const std::string& url) {
  if (GAppInfo* browser = g_app_info_get_default_for_uri_scheme("http")) {
    std::optional<std::vector<std::string>> command;
    const char* path = std::getenv("PATH");
    if (const char* executable = g_app_info_get_executable(browser))
      if (const auto program = find_on_path(executable, path ? path : ""))
        command = serve::app_window_command(*program, url);
    g_object_unref(browser);
    if (command) {
      std::vector<char*> argv;
      for (std::string& arg : *command) argv.push_back(arg.data());
      argv.push_back(nullptr);
      const auto flags =
          static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
      if (g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, nullptr))
        return true;
    }
  }
  return g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

}  // namespace

extern "C" void orvo_ui_register_resource(void);

extern "C" __attribute__((visibility("default"))) void orvo_serve_run(const AppPaths& paths,
                                                                      const CommandTable& commands,
                                                                      const ServeOptions& options) {
  g_set_prgname("com.orvo.app");
  const bool display = gtk_init_check(nullptr, nullptr);
  orvo_ui_register_resource();

  // Everything lives until the process ends: the watcher and the connections may still post.
  auto* core = new ShellCore(
      {paths, commands, options.launch, display ? HostKind::browser : HostKind::headless_browser});
  auto* loop = new serve::BrowserWindow([](std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                    nullptr);
  });
  NativeDialogs* dialogs = display ? static_cast<NativeDialogs*>(new GtkDialogs(nullptr))
                                   : static_cast<NativeDialogs*>(new NoDesktop());
  auto* assets = new ResourceAssets();
  auto* page = new serve::SocketPage(*core, *loop, *assets, serve::random_token());
  core->attach(*loop, *dialogs, *page);
  serve::HttpServer server(options.port, *page);
  page->set_port(server.port());
  const std::string url = page->url();
  std::cout << url << std::endl;
  if (options.open_browser && display && !open_in_browser(page->launch_url()))
    std::cerr << "orvo serve: could not open a browser; open the address above" << std::endl;

  GMainLoop* main_loop = g_main_loop_new(nullptr, FALSE);
  const auto quit = +[](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, main_loop);
  g_unix_signal_add(SIGTERM, quit, main_loop);
  g_main_loop_run(main_loop);
  server.stop();
  core->stop();
}

}  // namespace orvo::shell
