// The main window on GTK 3: undecorated, hidden until the page shows it. Sizes and positions
// the page sees are physical pixels: GTK's logical ones times the scale factor.
#include <algorithm>
#include <memory>

#include "shell/gtk/gtk_host.h"

namespace orvo::shell {
namespace {

// GTK sends one event for moves and resizes alike, so both values are reported each time without
// working out which changed. At scale 2 a logical 640x400 window is reported as 1280x800.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto& events = *static_cast<WindowEvents*>(data);
  GtkWindow* window = GTK_WINDOW(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  events.window_moved({x * scale, y * scale});
  events.window_resized({w * scale, h * scale});
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // The event also arrives for other state changes, such as minimizing; the mask lets through just
  // those where the maximized bit flipped.
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
    static_cast<WindowEvents*>(data)->window_maximized(event->new_window_state &
                                                       GDK_WINDOW_STATE_MAXIMIZED);
  return FALSE;
}

// Returning FALSE lets GTK's own focus handling run after this; the same holds for on_focus_out.
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowEvents*>(data)->window_focused(true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowEvents*>(data)->window_focused(false);
  return FALSE;
}

// A close request goes to the page, which saves and then destroys the window.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // TRUE stops GTK's default handling, which would destroy the window. On FALSE the window is
  // destroyed and the "destroy" handler ends the main loop.
  return static_cast<WindowEvents*>(data)->window_close_requested() ? TRUE : FALSE;
}

// Runs one posted task on the main loop's thread and frees it. The source must remove itself,
// because a second run would use the freed task.
gboolean run_task(gpointer data) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

}  // namespace

// Creates the window without showing it. The handlers keep a pointer to `events`, so that object
// must outlive the window.
GtkWindowOps::GtkWindowOps(WindowEvents& events)
    : events_(events), window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))) {
  gtk_window_set_title(window_, "orvo");
  gtk_window_set_role(window_, "main");
  gtk_window_set_decorated(window_, FALSE);
  // Logical pixels, unlike the sizes in the page's calls: at scale 2 this is 2560x1600 physical.
  gtk_window_set_default_size(window_, 1280, 800);
  GdkGeometry hints{};
  // Also logical, and it limits set_size() too: at scale 2 a request for 1000x600 becomes 500x300,
  // which GTK raises to 800x500.
  hints.min_width = 800;
  hints.min_height = 500;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), &events_);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), &events_);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), &events_);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), &events_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), &events_);
  // Ends gtk_main(), after which orvo_shell_run goes on to stop the core.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

// A drag is started by a later call, when GTK's event is already gone, yet the window manager
// needs that press's button, position and time. So a copy is kept here for start_drag().
void GtkWindowOps::track_presses(GtkWidget* widget) {
  g_signal_connect(widget, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                     auto& self = *static_cast<GtkWindowOps*>(data);
                     // Just the newest press is held; the previous copy is freed first.
                     if (self.last_press_) gdk_event_free(self.last_press_);
                     self.last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
                     return FALSE;  // the widget still handles the press
                   }),
                   this);
}

// May be called from any thread: GLib queues the task and the main loop runs it later, never
// inside this call. run_task frees the heap copy.
void GtkWindowOps::post(std::function<void()> task) {
  // One priority for answers and events alike, so they arrive in the order posted; above
  // redraws, so a busy page does not delay them.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  nullptr);
}

int GtkWindowOps::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

void GtkWindowOps::show() { gtk_window_present(window_); }
// Skips the delete-event, so the page is not asked; close() below sends one and goes through
// on_delete.
void GtkWindowOps::destroy() { gtk_widget_destroy(GTK_WIDGET(window_)); }
void GtkWindowOps::close() { gtk_window_close(window_); }
void GtkWindowOps::minimize() { gtk_window_iconify(window_); }
void GtkWindowOps::maximize() { gtk_window_maximize(window_); }
void GtkWindowOps::unmaximize() { gtk_window_unmaximize(window_); }
bool GtkWindowOps::is_maximized() { return gtk_window_is_maximized(window_); }
bool GtkWindowOps::is_visible() { return gtk_widget_get_visible(GTK_WIDGET(window_)) != 0; }

void GtkWindowOps::set_size(Size size) {
  // Division drops the remainder, so 1281 at scale 2 becomes 640. The lower bound of 1 is there
  // because GTK rejects sizes of zero or less.
  gtk_window_resize(window_, std::max(1, size.width / scale()), std::max(1, size.height / scale()));
}

// Not clamped as sizes are: a monitor left of or above the origin has negative coordinates.
void GtkWindowOps::set_position(Point position) {
  gtk_window_move(window_, position.x / scale(), position.y / scale());
}

// Reverses set_size() up to its rounding: a width set as 1281 at scale 2 reads back as 1280.
Size GtkWindowOps::outer_size() {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return {w * scale(), h * scale()};
}

Point GtkWindowOps::outer_position() {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {x * scale(), y * scale()};
}

double GtkWindowOps::scale_factor() { return scale(); }

std::vector<Monitor> GtkWindowOps::monitors() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<Monitor> list;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // Each monitor is converted with its own factor, not the window's: a logical 1920x1080 area
    // with factor 2 is listed as 3840x2160.
    const int factor = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    // GDK may have no model name; an empty string stands in, as a std::string cannot be built from
    // null.
    list.push_back({model ? model : "",
                    {area.x * factor, area.y * factor},
                    {area.width * factor, area.height * factor},
                    static_cast<double>(factor)});
  }
  return list;
}

// Does nothing until a press has been tracked. The drag starts from the press's screen
// coordinates, not from where the pointer is by now.
void GtkWindowOps::start_drag() {
  if (!last_press_) return;
  const GdkEventButton& press = last_press_->button;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
}

}  // namespace orvo::shell
