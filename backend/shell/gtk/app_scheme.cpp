// Serves the UI compiled into the executable at app://main/.
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/gtk/gtk_host.h"

namespace orvo::shell {
namespace {

// Compares the end of the path with each entry in order and returns the first match. The dot
// belongs to the entry, so "/app.mjs" does not match ".js" and "/data.json" goes on to its own
// entry. Case counts: "/LOGO.PNG" falls through to the generic type.
const char* mime_type(const std::string& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".json", "application/json"}, {".wasm", "application/wasm"}, {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".ttf", "font/ttf"},          {".ico", "image/x-icon"},
  };
  for (const auto& [ext, type] : types) {
    const size_t n = std::strlen(ext);
    // The size test has to come first: for a path shorter than the extension, the unsigned
    // path.size() - n would wrap round and compare() would throw.
    if (path.size() >= n && path.compare(path.size() - n, n, ext) == 0) return type;
  }
  return "application/octet-stream";
}

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  // WebKit does not take over the error, so it is released here.
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (std::getenv("ORVO_TRACE")) g_printerr("serve %s\n", uri.c_str());
  if (uri.rfind("app://main/", 0) != 0) return fail(request, "not found: " + uri);
  std::string path = webkit_uri_scheme_request_get_path(request);
  // Rewritten before the type is chosen, so the bare root is served as text/html too.
  if (path.empty() || path == "/") path = "/index.html";
  const std::string resource = "/orvo/ui" + path;
  // A hit is a new reference, dropped at the end of the function; a miss is null and leaves
  // nothing to release.
  GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return fail(request, "not found: " + path);

  const char* type = mime_type(path);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type);
  // fetch() and WebAssembly streaming read the type from the headers, not the response.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // The response takes ownership of the headers, which is why they are not released with the other
  // objects below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace orvo::shell
