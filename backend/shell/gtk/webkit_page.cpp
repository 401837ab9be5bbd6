// The web view: the embedded UI at app://main/, the page's calls through WebKit's script
// message handler (which replies to each message itself), events by evaluating a dispatch,
// links handed to the system.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "shell/gtk/gtk_host.h"
#include "shell/page_protocol.h"

namespace orvo::shell {
namespace {

constexpr const char* kEntryUri = "app://main/index.html";

// The bytes of an export come as base64 text in the message's `bytes` (see bridge.js). They are
// taken out before the rest of the message goes through JSON and become the argument `data`.
std::optional<Json> take_bytes(JSCValue* message) {
  std::optional<Json> bytes;
  // A missing property comes back as an undefined value, not null, so it is released on both
  // paths; the result then stays empty and the message untouched.
  JSCValue* text = jsc_value_object_get_property(message, "bytes");
  if (jsc_value_is_string(text)) {
    gchar* base64 = jsc_value_to_string(text);
    gsize length = 0;
    guchar* decoded = g_base64_decode(base64, &length);
    // The decoded buffer is copied into the vector, so both GLib buffers can be freed straight
    // after.
    bytes = Json::binary(std::vector<std::uint8_t>(decoded, decoded + length));
    g_free(decoded);
    g_free(base64);
    // Overwriting the property keeps the long base64 text out of the JSON that on_script_message
    // makes from this same object next.
    JSCValue* none = jsc_value_new_null(jsc_value_get_context(message));
    jsc_value_object_set_property(message, "bytes", none);
    g_object_unref(none);
  }
  g_object_unref(text);
  return bytes;
}

// ---- navigation: the page stays on app://main/, links go to the system ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Other decisions, such as those on responses, keep WebKit's default. The cast below is valid
  // just for these two types.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.rfind("app://main/", 0) == 0)
    return FALSE;  // the default: allow
  // Both conditions are needed: without a user gesture a script could launch the system's handler
  // by itself. Whether or not it is launched, the navigation in this view is dropped.
  if (webkit_navigation_action_is_user_gesture(action) && is_external_url(uri))
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;  // no native menu; the page's contextmenu event still fires
}

// ---- end-to-end tests: WebKitWebDriver drives this window ----

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto& page = *static_cast<WebKitPage*>(data);
  gtk_window_present(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(page.view()))));
  return page.view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "orvo");
  webkit_application_info_set_version(info, 0, 0, 1);
  // The session keeps its own reference to the info, so the local one is released next.
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

// Copies by the stored size, so the text may contain zero bytes and stays valid after the resource
// is released.
std::string load_resource_text(const char* path) {
  GBytes* bytes = g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) throw std::runtime_error(std::string("missing embedded resource ") + path);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

// The order matters: the scheme, the injected script and the message handler are in place before
// the view exists, and the view's signals are connected before loading starts. A page loaded
// earlier could miss the bridge or have its first calls go unheard.
WebKitPage::WebKitPage(ShellCore& core, const WebKitOptions& options) : core_(core) {
  WebKitWebContext* context = webkit_web_context_get_default();
  register_app_scheme(context);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bridge = load_resource_text("/orvo/page/bridge.js");
  // Injected at document start, so the bridge exists before the page's own scripts run, and in the
  // top frame alone, so embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The name must match the detail after "::" in the signal below, or calls would never reach
  // on_script_message.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "orvo", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::orvo",
                   G_CALLBACK(on_script_message), this);

  WebKitSettings* settings = webkit_settings_new();
  // Only the variable's presence counts; even an empty value turns the tools on.
  webkit_settings_set_enable_developer_extras(settings, std::getenv("ORVO_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (options.software)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The context, the content manager and the automation flag can be set only while the view is
  // being constructed, hence g_object_new with properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "user-content-manager",
      content, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both objects by now.
  g_object_unref(settings);
  g_object_unref(content);
  // Shown until the page paints. GDK's channels run from 0 to 1, so 221 becomes about 0.867.
  const GdkRGBA background{221 / 255.0, 221 / 255.0, 221 / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  // Starting the web process and loading the page take most of the start-up: ask for the
  // page first, the window is built while that runs.
  webkit_web_view_load_uri(view_, kEntryUri);
}

// The swapped connection passes the window as the first argument, so a page that closes itself
// destroys the whole window without a delete-event. Adding the view to the container hands over
// its floating reference.
void WebKitPage::place_in(GtkWindowOps& window) {
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window.window());
  window.track_presses(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window.window()), GTK_WIDGET(view_));
  // Shows the view inside its parent; the window itself stays hidden until show().
  gtk_widget_show(GTK_WIDGET(view_));
}

// Stores the reply under a fresh id before looking at the message, so malformed calls and valid
// ones are both settled through answer(). The core gets the id with the call and may answer after
// this handler has returned.
gboolean WebKitPage::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer data) {
  auto& self = *static_cast<WebKitPage*>(data);
  const CallId id = self.next_id_++;
  // Both references are taken because the reply outlives this signal; answer() drops them.
  self.replies_[id] = {webkit_script_message_reply_ref(reply),
                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  // Must come before the conversion to JSON, as it removes the bytes from the message.
  std::optional<Json> bytes = jsc_value_is_object(message) ? take_bytes(message) : std::nullopt;
  gchar* text = jsc_value_to_json(message, 0);
  // A value with no JSON form, such as undefined, gives null text and is parsed as "null". Parsing
  // does not throw: bad input yields a discarded value, which fails the object check below.
  Json parsed = Json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    self.answer(id, {false, "malformed call from the page"});
    return TRUE;
  }
  PageMessage call{id, parsed["cmd"].get<std::string>(),
                   parsed.contains("args") ? std::move(parsed["args"]) : Json(nullptr)};
  // Replaces any `data` the page sent in the arguments. If the arguments are not an object, the
  // bytes are dropped.
  if (bytes && call.args.is_object()) call.args["data"] = std::move(*bytes);
  self.core_.receive(std::move(call));
  return TRUE;
}

// Passes on just the start and the end of a load; the stages between are ignored.
void WebKitPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& self = *static_cast<WebKitPage*>(data);
  if (event == WEBKIT_LOAD_STARTED) self.core_.page_loading();
  if (event == WEBKIT_LOAD_FINISHED) self.core_.page_loaded();
}

// Each call is settled once: its entry is erased before replying, so an unknown id or a second
// answer does nothing. On success the text must be JSON; on failure it is the plain message the
// page's promise is rejected with.
void WebKitPage::answer(CallId id, const Answer& answer) {
  const auto found = replies_.find(id);
  if (found == replies_.end()) return;
  // A copy, since erasing the entry would leave a reference dangling. It carries the two owned
  // references that are released at the end.
  const Reply reply = found->second;
  replies_.erase(found);
  if (answer.ok) {
    JSCValue* js = jsc_value_new_from_json(reply.context, answer.text.c_str());
    webkit_script_message_reply_return_value(reply.reply, js);
    g_object_unref(js);
  } else {
    webkit_script_message_reply_return_error_message(reply.reply, answer.text.c_str());
  }
  webkit_script_message_reply_unref(reply.reply);
  g_object_unref(reply.context);
}

void WebKitPage::deliver_events(const std::string& batch) {
  // The batch is pasted in as script source, so it must be a valid argument list. If the bridge is
  // absent, the && skips the call and the batch is lost.
  const std::string script = "window.__orvo && window.__orvo.dispatch(" + batch + ");";
  // No callback is passed, so a script error during dispatch is not reported here.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvo::shell
