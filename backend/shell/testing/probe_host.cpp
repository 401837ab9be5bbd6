// The probe's window on Linux: the GTK host's window with a plain widget where the web view
// would be.
#include <chrono>
#include <stdexcept>

#include "shell/gtk/gtk_host.h"
#include "shell/testing/probe_host.h"

namespace orvo::shell::testing {

ProbeHost make_probe_host(WindowEvents& events) {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  auto window = std::make_unique<GtkWindowOps>(events);
  // Presses on the content start window drags, as on the web view.
  GtkWidget* content = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(content), gtk_label_new("shell probe"));
  gtk_container_add(GTK_CONTAINER(window->window()), content);
  window->track_presses(content);
  gtk_widget_show_all(content);
  gtk_widget_realize(GTK_WIDGET(window->window()));
  auto dialogs = std::make_unique<GtkDialogs>(window->window());
  return {std::move(window), std::move(dialogs),
          [](const std::function<bool()>& done, int limit_ms) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
            while (!done()) {
              if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("nothing happened in time");
              if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
            }
          }};
}

}  // namespace orvo::shell::testing
