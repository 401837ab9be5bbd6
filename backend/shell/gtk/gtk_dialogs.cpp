// GTK's native file choosers (through the desktop portal where there is one), links and
// folders handed to the system, and the clipboard.
#include <memory>

#include "commands/command.h"
#include "shell/gtk/gtk_host.h"

namespace orvo::shell {
namespace {

// Takes back the callback that run() put on the heap and frees it on return, even if the callback
// throws. It also drops the dialog, so it can run only once per dialog.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<DialogDone> done(static_cast<DialogDone*>(data));
  std::optional<std::string> path;
  // Any other response, such as cancel or closing the dialog, leaves the path empty, and so does a
  // choice that has no local file name.
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  // This is the reference gtk_file_chooser_native_new() returned to the caller. The chosen name
  // has been copied by now, so the callback no longer needs the dialog.
  g_object_unref(dialog);
  (*done)(path);
}

// Modal to the window, as the system's own dialogs are: no second dialog from a click behind
// it, while the window still paints and answers its calls. Answers through the response
// signal, not a nested main loop.
void run(GtkFileChooserNative* dialog, DialogDone done) {
  // Ownership of the copied callback passes to on_response, which is connected before the dialog
  // can be shown.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new DialogDone(std::move(done)));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkDialogs::pick_folder(const std::string& title, DialogDone done) {
  run(gtk_file_chooser_native_new(title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  "_Open", "_Cancel"),
      std::move(done));
}

void GtkDialogs::save_file(const SaveDialogOptions& options, DialogDone done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::string& default_path = options.default_path;
  if (!default_path.empty()) {
    // "/home/ann/plan.svg" opens the chooser in "/home/ann" with "plan.svg" filled in. A bare
    // "plan.svg" sets the name and leaves the folder to GTK.
    const size_t slash = default_path.find_last_of('/');
    if (slash != std::string::npos) {
      gtk_file_chooser_set_current_folder(chooser, default_path.substr(0, slash).c_str());
      gtk_file_chooser_set_current_name(chooser, default_path.substr(slash + 1).c_str());
    } else {
      gtk_file_chooser_set_current_name(chooser, default_path.c_str());
    }
  }
  for (const SaveDialogOptions::Filter& filter : options.filters) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    // Extensions come without a dot: "svg" becomes the pattern "*.svg".
    for (const std::string& ext : filter.extensions)
      gtk_file_filter_add_pattern(f, ("*." + ext).c_str());
    // The chooser takes over the filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, f);
  }
  run(dialog, std::move(done));
}

// Returns false when no handler could be launched; the reason is discarded because no error
// pointer is passed.
bool GtkDialogs::open_url(const std::string& url) {
  return g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

// Opens the folder that contains the path and does not select the item in it. The root has no
// parent, so it is opened itself.
void GtkDialogs::reveal_path(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFile* parent = g_file_get_parent(file);
  gchar* uri = g_file_get_uri(parent ? parent : file);
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  // Copied before the error is freed. The throw waits until every GLib object has been released,
  // since none of them has a destructor to clean up.
  const std::string message = error ? error->message : "";
  if (error) g_error_free(error);
  g_free(uri);
  if (parent) g_object_unref(parent);
  g_object_unref(file);
  if (!ok) throw CommandError("cannot reveal path: " + message);
}

void GtkDialogs::write_clipboard(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  // Asks the clipboard manager, if there is one, to keep the text after this process ends.
  gtk_clipboard_store(clipboard);
}

}  // namespace orvo::shell
