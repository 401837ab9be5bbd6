// The main window: GTK 3 + WebKitGTK 4.1, undecorated and hidden until the page shows it.
#include "shell/gtk_shell.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "shell/window_shell.h"

extern "C" GResource* orvo_ui_get_resource(void);
extern "C" void orvo_ui_register_resource(void);

namespace orvo::shell {
namespace {

constexpr const char* kEntryUri = "app://main/index.html";

std::string load_resource_text(const char* path) {
  GBytes* bytes = g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) throw std::runtime_error(std::string("missing embedded resource ") + path);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

// ---- calls from the page ----

// The bytes of an export come as base64 text in the message's `bytes` (see bridge.js): the
// message channel would turn a Uint8Array into an object with a key per byte. They are taken
// out before the rest of the message goes through JSON and become the argument `data`.
std::optional<Json> take_bytes(JSCValue* message) {
  std::optional<Json> bytes;
  JSCValue* text = jsc_value_object_get_property(message, "bytes");
  if (jsc_value_is_string(text)) {
    gchar* base64 = jsc_value_to_string(text);
    gsize length = 0;
    guchar* decoded = g_base64_decode(base64, &length);
    bytes = Json::binary(std::vector<std::uint8_t>(decoded, decoded + length));
    g_free(decoded);
    g_free(base64);
    JSCValue* none = jsc_value_new_null(jsc_value_get_context(message));
    jsc_value_object_set_property(message, "bytes", none);
    g_object_unref(none);
  }
  g_object_unref(text);
  return bytes;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  PendingCall call{{},
                   nullptr,
                   webkit_script_message_reply_ref(reply),
                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  std::optional<Json> bytes = jsc_value_is_object(message) ? take_bytes(message) : std::nullopt;
  gchar* text = jsc_value_to_json(message, 0);
  Json parsed = Json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    answer_error(call, "malformed call from the page");
    return TRUE;
  }
  call.command = parsed["cmd"].get<std::string>();
  call.args = parsed.contains("args") ? std::move(parsed["args"]) : Json(nullptr);
  if (bytes && call.args.is_object()) call.args["data"] = std::move(*bytes);
  enqueue_call(shell, std::move(call));
  return TRUE;
}

// ---- navigation: the page stays on app://main/, links go to the system ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.rfind("app://main/", 0) == 0)
    return FALSE;  // the default: allow
  if (webkit_navigation_action_is_user_gesture(action)) open_external_url(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    std::lock_guard lock(shell.events_mutex);
    shell.page_loaded = false;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    {
      std::lock_guard lock(shell.events_mutex);
      shell.page_loaded = true;
    }
    flush_events(shell);
  }
}

// ---- window notifications to the page ----

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(shell.window));
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(shell.window, &x, &y);
  gtk_window_get_size(shell.window, &w, &h);
  emit_event(shell, "window:moved", Json{{"x", x * scale}, {"y", y * scale}});
  emit_event(shell, "window:resized", Json{{"width", w * scale}, {"height", h * scale}});
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    const bool maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    emit_event(shell, "window:maximized", maximized);
  }
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  emit_event(*static_cast<Shell*>(data), "window:focus", true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  emit_event(*static_cast<Shell*>(data), "window:focus", false);
  return FALSE;
}

// A close request goes to the page, which saves and then destroys the window.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  bool page_ready;
  {
    std::lock_guard lock(shell.events_mutex);
    page_ready = shell.page_loaded;
  }
  if (!page_ready) return FALSE;  // no page to ask: close at once
  emit_event(shell, "window:close-requested", nullptr);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.last_press) gdk_event_free(shell.last_press);
  shell.last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  return FALSE;  // WebKit still handles the press
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;  // no native menu; the page's contextmenu event still fires
}

// ---- end-to-end tests: WebKitWebDriver drives this window ----

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  gtk_window_present(shell.window);
  return shell.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "orvo");
  webkit_application_info_set_version(info, 0, 0, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

std::deque<std::string> dialog_answers_from_env(bool& scripted) {
  std::deque<std::string> answers;
  const char* text = std::getenv("ORVO_DIALOG_ANSWERS");
  scripted = text != nullptr;
  if (!text) return answers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  return answers;
}

}  // namespace

void flush_events(Shell& shell) {
  std::vector<std::pair<std::string, std::string>> batch;
  {
    std::lock_guard lock(shell.events_mutex);
    shell.flush_scheduled = false;
    if (!shell.page_loaded || shell.pending_events.empty()) return;
    batch.swap(shell.pending_events);
  }
  std::string script = "window.__orvo && window.__orvo.dispatch([";
  for (size_t i = 0; i < batch.size(); ++i) {
    if (i) script += ',';
    script += '[' + Json(batch[i].first).dump() + ',' + batch[i].second + ']';
  }
  script += "]);";
  webkit_web_view_evaluate_javascript(shell.view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void emit_event(Shell& shell, const std::string& name, const Json& payload) {
  std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  {
    std::lock_guard lock(shell.events_mutex);
    shell.pending_events.emplace_back(name, std::move(text));
    if (shell.flush_scheduled || !shell.page_loaded) return;
    shell.flush_scheduled = true;
  }
  // Events reach the page from the main thread only, never from inside the emitter
  // (an idle source is always deferred); one flush delivers a whole burst.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        flush_events(*static_cast<Shell*>(d));
        return G_SOURCE_REMOVE;
      },
      &shell, nullptr);
}

}  // namespace orvo::shell

namespace orvo::shell {

// The module's entry point, looked up by the executable's loader.
extern "C" __attribute__((visibility("default"))) void orvo_shell_run(const AppPaths& paths,
                                                                      const CommandTable& commands,
                                                                      const ShellOptions& options) {
  // WebKit's optimising WebAssembly tier, when it inlines calls, runs the diagram core
  // (built with WebAssembly exceptions) several times slower than without inlining: a
  // 200-element render took 100+ ms instead of ~20 ms. The web process reads its engine
  // options from the environment it inherits; a value the user set stays.
  g_setenv("JSC_useOMGInlining", "false", FALSE);
  g_set_prgname("com.orvo.app");
  g_set_application_name("orvo");
  if (!gtk_init_check(nullptr, nullptr))
    throw std::runtime_error("failed to initialize GTK: cannot open display");
  orvo_ui_register_resource();

  // The shell lives until the process ends: the watcher thread may still emit into it.
  auto* state = new Shell();
  Shell& shell = *state;
  shell.commands = &commands;
  shell.dialog_answers = dialog_answers_from_env(shell.scripted_dialogs);
  if (options.launch) {
    shell.launch_target = Json::object();
    shell.launch_target["folder"] = options.launch->folder;
    shell.launch_target["file"] =
        options.launch->file ? Json(*options.launch->file) : Json(nullptr);
  }
  static WatcherState watcher;
  shell.context = new CommandContext{
      paths, watcher,
      [state](const std::string& name, const Json& payload) { emit_event(*state, name, payload); }};

  WebKitWebContext* context = webkit_web_context_get_default();
  register_app_scheme(context);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bridge = load_resource_text("/orvo/page/bridge.js");
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "orvo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::orvo",
                   G_CALLBACK(on_script_message), &shell);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, std::getenv("ORVO_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (options.automation || std::getenv("ORVO_SOFTWARE_RENDERING"))
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "user-content-manager",
      content, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  const GdkRGBA background{221 / 255.0, 221 / 255.0, 221 / 255.0, 1.0};
  webkit_web_view_set_background_color(shell.view, &background);
  // Starting the web process and loading the page take most of the start-up: ask for the
  // page first and build the window while that runs.
  webkit_web_view_load_uri(shell.view, kEntryUri);

  shell.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(shell.window, "orvo");
  gtk_window_set_role(shell.window, "main");
  gtk_window_set_decorated(shell.window, FALSE);
  gtk_window_set_default_size(shell.window, 1280, 800);
  GdkGeometry hints{};
  hints.min_width = 800;
  hints.min_height = 500;
  gtk_window_set_geometry_hints(shell.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(shell.window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));

  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(on_context_menu), &shell);
  g_signal_connect(shell.view, "button-press-event", G_CALLBACK(on_button_press), &shell);
  g_signal_connect_swapped(shell.view, "close", G_CALLBACK(gtk_widget_destroy), shell.window);
  g_signal_connect(shell.window, "configure-event", G_CALLBACK(on_configure), &shell);
  g_signal_connect(shell.window, "window-state-event", G_CALLBACK(on_window_state), &shell);
  g_signal_connect(shell.window, "focus-in-event", G_CALLBACK(on_focus_in), &shell);
  g_signal_connect(shell.window, "focus-out-event", G_CALLBACK(on_focus_out), &shell);
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), &shell);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // Hidden until the page has restored its geometry and asks to be shown.
  gtk_widget_show(GTK_WIDGET(shell.view));
  // Realized but not mapped: the page loads and runs while the window stays hidden.
  gtk_widget_realize(GTK_WIDGET(shell.window));
  gtk_main();
  // The window is gone. A command still running finishes (a write or a commit is not cut
  // off halfway) before the process ends; commands not started are dropped.
  if (shell.runner) shell.runner->stop();
}

}  // namespace orvo::shell
