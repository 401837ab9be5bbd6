// The shell's own calls from the page: window operations, monitors, native
// dialogs, external links, the launch target and console forwarding. They run on the
// window's thread and answer at once, even while a backend command runs. Sizes and
// positions are physical pixels.
#include <iostream>
#include <map>

#include "commands/args.h"
#include "shell/gtk_shell.h"

namespace orvo::shell {
namespace {

using ShellCall = std::function<Json(Shell&, const Args&)>;

// GTK sizes and positions are in logical pixels and the page's in physical ones, so values are
// multiplied by this on the way out and divided on the way in. At scale 2 a 1280 wide window is
// reported as 2560.
int scale(Shell& shell) { return gtk_widget_get_scale_factor(GTK_WIDGET(shell.window)); }

bool is_maximized(Shell& shell) { return gtk_window_is_maximized(shell.window); }

// Refuses fractional numbers, strings and null by throwing; run_shell_call turns the exception
// into an error answer.
int int_arg(const Args& args, const char* key) {
  const Json& v = args.value(key);
  if (!v.is_number_integer() && !v.is_number_unsigned())
    throw args.invalid(key, "invalid type: " + json_type_description(v) + ", expected an integer");
  return v.get<int>();
}

Json size_json(int width, int height) {
  Json j = Json::object();
  j["width"] = width;
  j["height"] = height;
  return j;
}

Json position_json(int x, int y) {
  Json j = Json::object();
  j["x"] = x;
  j["y"] = y;
  return j;
}

Json monitors(Shell& shell) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(shell.window));
  Json list = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // Each monitor is converted with its own factor, not the window's: an area 1920 wide at factor
    // 2 is reported as 3840.
    const int factor = gdk_monitor_get_scale_factor(monitor);
    Json m = Json::object();
    const char* model = gdk_monitor_get_model(monitor);
    // GDK may know no model; the page then gets an empty name rather than null.
    m["name"] = model ? model : "";
    m["position"] = position_json(area.x * factor, area.y * factor);
    m["size"] = size_json(area.width * factor, area.height * factor);
    m["scaleFactor"] = factor;
    list.push_back(std::move(m));
  }
  return list;
}

// Maps a command name to its handler. The table is built on first use and lives until the process
// ends. A handler returns the JSON to answer with, null when there is nothing to say, and throws
// to answer with an error.
const std::map<std::string, ShellCall>& window_calls() {
  static const std::map<std::string, ShellCall> calls = {
      {"window.show",
       [](Shell& s, const Args&) -> Json {
         gtk_window_present(s.window);
         return nullptr;
       }},
      {"window.destroy",
       [](Shell& s, const Args&) -> Json {
         // Destroying sends no delete event, so the page is not asked again. The window's
         // "destroy" signal ends gtk_main, and with it the shell.
         gtk_widget_destroy(GTK_WIDGET(s.window));
         return nullptr;
       }},
      {"window.close",
       [](Shell& s, const Args&) -> Json {
         gtk_window_close(s.window);  // the delete event: the page saves, then destroys
         return nullptr;
       }},
      {"window.minimize",
       [](Shell& s, const Args&) -> Json {
         gtk_window_iconify(s.window);
         return nullptr;
       }},
      {"window.maximize",
       [](Shell& s, const Args&) -> Json {
         gtk_window_maximize(s.window);
         return nullptr;
       }},
      {"window.unmaximize",
       [](Shell& s, const Args&) -> Json {
         gtk_window_unmaximize(s.window);
         return nullptr;
       }},
      {"window.toggleMaximize",
       [](Shell& s, const Args&) -> Json {
         if (is_maximized(s))
           gtk_window_unmaximize(s.window);
         else
           gtk_window_maximize(s.window);
         return nullptr;
       }},
      {"window.isMaximized", [](Shell& s, const Args&) -> Json { return is_maximized(s); }},
      {"window.isVisible",
       [](Shell& s, const Args&) -> Json {
         // The comparison makes a bool of GTK's integer gboolean, so the page gets true or false
         // and not 1 or 0.
         return gtk_widget_get_visible(GTK_WIDGET(s.window)) != 0;
       }},
      {"window.setSize",
       [](Shell& s, const Args& a) -> Json {
         const int width = int_arg(a, "width"), height = int_arg(a, "height");
         // The division rounds down and GTK needs a positive size: at scale 2 a width of 1 becomes
         // 0, which is raised to 1.
         gtk_window_resize(s.window, std::max(1, width / scale(s)), std::max(1, height / scale(s)));
         return nullptr;
       }},
      {"window.setPosition",
       [](Shell& s, const Args& a) -> Json {
         const int x = int_arg(a, "x"), y = int_arg(a, "y");
         // Rounds towards zero, so at scale 2 an x of 101 moves the window to 50 and reads back as
         // 100.
         gtk_window_move(s.window, x / scale(s), y / scale(s));
         return nullptr;
       }},
      {"window.outerSize",
       [](Shell& s, const Args&) -> Json {
         int w = 0, h = 0;
         gtk_window_get_size(s.window, &w, &h);
         return size_json(w * scale(s), h * scale(s));
       }},
      {"window.outerPosition",
       [](Shell& s, const Args&) -> Json {
         int x = 0, y = 0;
         gtk_window_get_position(s.window, &x, &y);
         return position_json(x * scale(s), y * scale(s));
       }},
      {"window.scaleFactor", [](Shell& s, const Args&) -> Json { return scale(s); }},
      {"window.monitors", [](Shell& s, const Args&) -> Json { return monitors(s); }},
      {"window.startDrag",
       [](Shell& s, const Args&) -> Json {
         // The window manager needs the button, root position and time of a real press to take
         // over the drag, so on_button_press keeps a copy of the last one. Before the first press
         // this does nothing and still answers null. The event's coordinates are already in GTK's
         // units and are not scaled.
         if (s.last_press) {
           const GdkEventButton& press = s.last_press->button;
           gtk_window_begin_move_drag(s.window, static_cast<gint>(press.button),
                                      static_cast<gint>(press.x_root),
                                      static_cast<gint>(press.y_root), press.time);
         }
         return nullptr;
       }},
      {"shell.openUrl",
       [](Shell&, const Args& a) -> Json {
         const std::string url = a.string("url");
         if (!open_external_url(url)) throw CommandError("refused to open url: " + url);
         return nullptr;
       }},
      {"shell.revealPath",
       [](Shell&, const Args& a) -> Json {
         // Opens the folder holding the path in the file manager.
         GFile* file = g_file_new_for_path(a.path("path").c_str());
         GFile* parent = g_file_get_parent(file);
         // The root folder has no parent, so it is opened itself.
         gchar* uri = g_file_get_uri(parent ? parent : file);
         GError* error = nullptr;
         const bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
         // Copied out because the error is freed before the message is used.
         std::string message = error ? error->message : "";
         if (error) g_error_free(error);
         g_free(uri);
         if (parent) g_object_unref(parent);
         g_object_unref(file);
         if (!ok) throw CommandError("cannot reveal path: " + message);
         return nullptr;
       }},
      {"app.launchTarget", [](Shell& s, const Args&) -> Json { return s.launch_target; }},
      {"console.log",
       [](Shell&, const Args& a) -> Json {
         std::cerr << "page " << a.string("level") << ": " << a.string("text") << std::endl;
         return nullptr;
       }},
  };
  return calls;
}

// ---- native dialogs ----
//
// A dialog is not a backend command: it opens at once, even while a command runs on the
// worker, and commands keep running while it is open (an autosave is not held up by a
// Save dialog the user leaves open). Dialogs open one at a time in arrival order. A page
// that needs a command after the dialog awaits the dialog's answer first, as it must to
// use the chosen path.

struct DialogCall {
  Shell* shell;
  PendingCall call;
};

// Declared ahead because the response handler opens the next dialog, which in turn connects that
// handler.
void open_next_dialog(Shell& shell);

// Answers with the path, or null when nothing was chosen, and marks the dialog slot free. It does
// not open the next dialog; the caller has to go on with the queue.
void answer_dialog(Shell& shell, PendingCall& call, const std::optional<std::string>& path) {
  answer_value(call, path ? Json(*path) : Json(nullptr));
  shell.dialog_open = false;
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<DialogCall*>(data);
  std::optional<std::string> path;
  // Any other response, such as Cancel or closing the dialog, leaves `path` empty and is answered
  // with null.
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  // Taken out first because `pending` is deleted before the queue goes on.
  Shell& shell = *pending->shell;
  answer_dialog(shell, pending->call, path);
  delete pending;
  g_object_unref(dialog);
  // Comes after answer_dialog has cleared `dialog_open`; with the flag still set, this call would
  // open nothing.
  open_next_dialog(shell);
}

// Shows the dialog, or answers at once from ORVO_DIALOG_ANSWERS.
void show_dialog(Shell& shell, PendingCall& call) {
  const bool saving = call.command == "dialog.saveFile";
  if (shell.scripted_dialogs) {
    std::optional<std::string> answer;
    if (!shell.dialog_answers.empty()) {
      // An empty line stands for a cancelled dialog, and so does a list that has run out: with the
      // lines "/tmp/a" and "", the first dialog answers "/tmp/a", the second null and each later
      // one null.
      if (!shell.dialog_answers.front().empty()) answer = shell.dialog_answers.front();
      shell.dialog_answers.pop_front();
    }
    answer_dialog(shell, call, answer);
    return;
  }
  static const Json kNoOptions = Json::object();
  // Refers into `call.args` when the page sent options, so it must not be used after `call` is
  // moved below.
  const Json& options = call.args.contains("options") && call.args["options"].is_object()
                            ? call.args["options"]
                            : kNoOptions;
  // Throws when the title is present but not a string; open_next_dialog catches that and answers
  // the call.
  const std::string title = options.value("title", saving ? "Save" : "Open Folder");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), shell.window,
      saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string default_path = options.value("defaultPath", "");
    if (!default_path.empty()) {
      // "/home/me/a.svg" opens the folder "/home/me" with "a.svg" filled in as the name; a path
      // without a slash only fills in the name.
      const size_t slash = default_path.find_last_of('/');
      if (slash != std::string::npos) {
        gtk_file_chooser_set_current_folder(chooser, default_path.substr(0, slash).c_str());
        gtk_file_chooser_set_current_name(chooser, default_path.substr(slash + 1).c_str());
      } else {
        gtk_file_chooser_set_current_name(chooser, default_path.c_str());
      }
    }
    for (const Json& filter : options.value("filters", Json::array())) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter.value("name", "").c_str());
      for (const Json& ext : filter.value("extensions", Json::array()))
        if (ext.is_string())
          gtk_file_filter_add_pattern(f, ("*." + ext.get<std::string>()).c_str());
      // The chooser takes over the new filter's floating reference, so it is not released here.
      gtk_file_chooser_add_filter(chooser, f);
    }
  }
  // Moved only after the options have been read: if one of them throws, the caller still holds a
  // whole call to answer. From here on the response handler owns this object and deletes it.
  auto* pending = new DialogCall{&shell, std::move(call)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
  // Modal to the window, as the system's own dialogs are: no second dialog from a click
  // behind it, while the window still paints and answers its calls.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Returns at once; the answer comes later through the "response" signal.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Opens waiting dialogs until one stays open. A scripted answer or an error clears `dialog_open`
// before the next check, so the loop goes straight on to the next call. A real dialog leaves it
// set, which ends the loop until on_dialog_response calls this again.
void open_next_dialog(Shell& shell) {
  while (!shell.dialog_open && !shell.dialogs.empty()) {
    PendingCall call = std::move(shell.dialogs.front());
    shell.dialogs.pop_front();
    // Set before show_dialog, which may answer at once and clear it again; setting it afterwards
    // would block the queue.
    shell.dialog_open = true;
    try {
      show_dialog(shell, call);
    } catch (const std::exception& e) {  // options of the wrong type
      answer_error(call, e.what());
      shell.dialog_open = false;
    }
  }
}

}  // namespace

bool open_external_url(const std::string& url) {
  static const char* const allowed[] = {"http:", "https:", "mailto:", "tel:"};
  bool ok = false;
  // Matches at the start only and with case. The colon is part of each entry, so "httpx:" does not
  // pass as "http:".
  for (const char* scheme : allowed) ok = ok || url.rfind(scheme, 0) == 0;
  if (!ok) return false;
  // False also when the system could not launch a handler, so a caller cannot tell that from a
  // refused scheme.
  return g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

bool run_shell_call(Shell& shell, PendingCall& call) {
  if (call.command == "dialog.pickFolder" || call.command == "dialog.saveFile") {
    // Moving is allowed here because this branch returns true; before returning false the call
    // must stay whole, since enqueue_call then queues it for the worker.
    shell.dialogs.push_back(std::move(call));
    // Opens nothing while another dialog is open; the call then waits its turn in `dialogs`.
    open_next_dialog(shell);
    return true;
  }
  const auto found = window_calls().find(call.command);
  if (found == window_calls().end()) return false;
  static const Json kNoArguments = Json::object();
  try {
    // Missing arguments, or ones that are not an object, count as an empty object, so a call
    // without parameters may leave them out.
    const Args args(call.args.is_object() ? call.args : kNoArguments, call.command);
    // The handler finishes before anything is answered, so when it throws the reply is still
    // unused and the catch below can answer with the error.
    answer_value(call, found->second(shell, args));
  } catch (const std::exception& e) {
    answer_error(call, e.what());
  }
  return true;
}

}  // namespace orvo::shell
