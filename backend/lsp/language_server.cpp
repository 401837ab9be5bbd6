/*
 * Answers the JSON-RPC messages of the language server protocol. A request runs through dispatch
 * to a handler that returns its result as JSON text, and handle wraps that in one reply; a
 * notification changes the server's state and gets no reply. Open documents are kept by URI with
 * an analysis of their current text, and a change replaces that analysis and publishes diagnostics
 * again. Before drilldown targets are looked up, place ties the document to the file list of its
 * workspace folder. Requests other than initialize are refused until initialize has arrived, and
 * new requests are refused after shutdown.
 */
#include "lsp/language_server.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "lsp/file_uri.h"
#include "support/files.h"

namespace orvo {

namespace {

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
// For a well-formed request that the analysis turns down, such as a rename with a reported error;
// malformed parameters get kInvalidParams instead.
constexpr int kRequestFailed = -32803;

// Thrown by request code to choose the code of the error reply. It is a std::exception too, so
// handle must catch it before the general case, which would answer kInternalError.
struct RequestError : std::runtime_error {
  RequestError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// Written on one line. The replace handler puts U+FFFD in place of invalid UTF-8; the default
// handler would throw, and the message would not be sent.
std::string text(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The hot answers (diagnostics on every keystroke, completion) are written as text directly:
// building them as Json values cost more than the analysis itself.
void appendRange(std::string& out, const TextRange& r) {
  out += "{\"start\":{\"line\":";
  out += std::to_string(r.start.line - 1);
  out += ",\"character\":";
  out += std::to_string(r.start.column - 1);
  out += "},\"end\":{\"line\":";
  out += std::to_string(r.end.line - 1);
  out += ",\"character\":";
  out += std::to_string(r.end.column - 1);
  out += "}}";
}

Json positionJson(TextPosition p) { return {{"line", p.line - 1}, {"character", p.column - 1}}; }

Json rangeJson(const TextRange& r) {
  return {{"start", positionJson(r.start)}, {"end", positionJson(r.end)}};
}

TextPosition positionFrom(const Json& params) {
  const Json& p = params.at("position");
  return {p.at("line").get<int>() + 1, p.at("character").get<int>() + 1};
}

TextRange rangeFrom(const Json& r) {
  return {{r.at("start").at("line").get<int>() + 1, r.at("start").at("character").get<int>() + 1},
          {r.at("end").at("line").get<int>() + 1, r.at("end").at("character").get<int>() + 1}};
}

int severityNumber(Severity s) {
  switch (s) {
    case Severity::Error:
      return 1;
    case Severity::Warning:
      return 2;
    case Severity::Info:
      return 3;
  }
  // Reached only by a value outside the enum. The switch has no default label, so compilers that
  // check enum switches can point out a severity added later and forgotten here.
  return 2;
}

// CompletionItemKind of the protocol for each kind of item.
int completionKindNumber(CompletionKind k) {
  switch (k) {
    case CompletionKind::Keyword:
    case CompletionKind::Style:
      return 14;  // Keyword
    case CompletionKind::ElementType:
      return 22;  // Struct
    case CompletionKind::Element:
      return 7;  // Class
    case CompletionKind::Direction:
      return 20;  // EnumMember
    case CompletionKind::File:
      return 17;  // File
  }
  return 1;
}

// SymbolKind of the protocol for each element type.
int symbolKindNumber(ElementType t) {
  switch (t) {
    case ElementType::Person:
      return 19;  // Object
    case ElementType::SoftwareSystem:
      return 4;  // Package
    case ElementType::ExternalSystem:
      return 11;  // Interface
    case ElementType::Container:
      return 5;  // Class
    case ElementType::Component:
      return 2;  // Module
    case ElementType::Database:
      return 23;  // Struct
    case ElementType::Boundary:
      return 3;  // Namespace
  }
  return 5;
}

// The outline shows the id as the name and puts the type, with the quoted name if there is one,
// into the detail. Nested elements are converted by recursion, so the call depth equals the
// nesting depth.
Json symbolJson(const DocumentSymbol& s) {
  Json children = Json::array();
  for (const auto& c : s.children) children.push_back(symbolJson(c));
  return {{"name", s.id},
          {"detail", s.name.empty() ? std::string(toString(s.type))
                                    : std::string(toString(s.type)) + " \"" + s.name + "\""},
          {"kind", symbolKindNumber(s.type)},
          {"range", rangeJson(s.range)},
          {"selectionRange", rangeJson(s.selection)},
          {"children", std::move(children)}};
}

// Markdown text in which `text` shows as written.
std::string markdownEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // These characters are all ASCII, so the bytes of a multi-byte UTF-8 character are copied
    // unchanged. "a*b" becomes "a\*b".
    if (std::string_view("\\`*_{}[]()#+-.!<>|~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Blank lines separate the title, technology, description and notes, and empty parts leave out
// their separator too. Ids in backticks are not escaped, because a backslash inside a Markdown
// code span would show; an id standing in for an empty name is outside one and is escaped.
std::string hoverMarkdown(const HoverInfo& h) {
  const DiagramElement& e = h.element;
  std::string out = "**";
  out += markdownEscaped(e.name.empty() ? e.id : e.name);
  out += "** — ";
  out += toString(e.type);
  out += " `" + e.id + "`";
  if (!e.technology.empty()) out.append("\n\n*").append(markdownEscaped(e.technology)).append("*");
  if (!e.description.empty()) out.append("\n\n").append(markdownEscaped(e.description));
  std::string notes;
  if (e.parent) notes += "in `" + *e.parent + "`";
  if (!h.drilldown.empty()) {
    if (!notes.empty()) notes += " · ";
    notes += "drills down to `" + h.drilldown + "`";
  }
  if (!notes.empty()) out += "\n\n" + notes;
  return out;
}

// "/a/b.c4" gives "/a", "/b.c4" gives "/" rather than an empty string, and a path without a slash
// gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LanguageServer::LanguageServer(Send send) : send_(std::move(send)) {}

// The id is null because a message that could not be read gives no id to answer to.
void LanguageServer::handleUnreadable(const std::string& reason) {
  send_(text({{"jsonrpc", "2.0"},
              {"id", nullptr},
              {"error", {{"code", kParseError}, {"message", "unreadable message: " + reason}}}}));
}

void LanguageServer::handle(const Json& message) {
  if (!message.is_object()) return handleUnreadable("not a JSON object");
  if (!message.contains("method")) return;  // an answer to one of our requests
  const std::string method = message["method"].get<std::string>();
  const Json params = message.value("params", Json::object());
  if (!message.contains("id")) {
    // A message without an id is a notification and may not be answered, so a failure is only
    // logged and the server goes on with the next message.
    try {
      notify(method, params);
    } catch (const std::exception& e) {
      std::cerr << "orvo lsp: " << method << ": " << e.what() << "\n";
    }
    return;
  }
  // The id goes back exactly as it came, whether number or string. The object stays open here:
  // either the result or fail adds the last member and the closing brace.
  std::string reply = "{\"jsonrpc\":\"2.0\",\"id\":" + text(message["id"]);
  const auto fail = [&](int code, const char* why) {
    reply += ",\"error\":" + text({{"code", code}, {"message", why}}) + "}";
  };
  try {
    if (!initialized_ && method != "initialize")
      throw RequestError(kServerNotInitialized, "the server is not initialized");
    if (shutdown_) throw RequestError(kInvalidRequest, "the server is shutting down");
    // The result is complete before anything is added to reply. If a handler throws, reply still
    // ends after the id and fail can finish it as an error.
    const std::string result = dispatch(method, params);
    reply += ",\"result\":" + result + "}";
  } catch (const RequestError& e) {
    fail(e.code, e.what());
  } catch (const Json::exception& e) {
    fail(kInvalidParams, e.what());
  } catch (const std::exception& e) {
    fail(kInternalError, e.what());
  }
  send_(reply);
}

// Returns JSON text, not a Json value, since handle pastes it into the reply. A new request needs
// an entry in this table, and usually a capability in initialize so that clients send it.
std::string LanguageServer::dispatch(const std::string& method, const Json& params) {
  using Handler = std::string (LanguageServer::*)(const Json&);
  static const std::map<std::string, Handler> kRequests = {
      {"initialize", &LanguageServer::initialize},
      {"textDocument/completion", &LanguageServer::completion},
      {"textDocument/definition", &LanguageServer::definition},
      {"textDocument/hover", &LanguageServer::hover},
      {"textDocument/references", &LanguageServer::references},
      {"textDocument/prepareRename", &LanguageServer::prepareRename},
      {"textDocument/rename", &LanguageServer::rename},
      {"textDocument/documentSymbol", &LanguageServer::documentSymbol},
      {"textDocument/documentLink", &LanguageServer::documentLink},
      {"textDocument/codeAction", &LanguageServer::codeAction},
      {"workspace/willRenameFiles", &LanguageServer::willRenameFiles},
  };
  if (method == "shutdown") {
    // From here on handle refuses further requests, a second shutdown included. Notifications do
    // not look at this flag, so exit still gets through.
    shutdown_ = true;
    return "null";
  }
  const auto found = kRequests.find(method);
  if (found == kRequests.end()) throw RequestError(kMethodNotFound, "method not found: " + method);
  return (this->*found->second)(params);
}

void LanguageServer::notify(const std::string& method, const Json& params) {
  // Tested before initialized_, so that a client can end a server it never initialized.
  // Notifications with a name not listed below fall through and are ignored.
  if (method == "exit") {
    exited_ = true;
  } else if (!initialized_) {
    return;  // notifications before initialize are dropped
  } else if (method == "textDocument/didOpen") {
    didOpen(params);
  } else if (method == "textDocument/didChange") {
    didChange(params);
  } else if (method == "textDocument/didClose") {
    didClose(params);
  } else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") {
    // A save can create a file that was not there before, so it counts as a change of the file
    // lists just like a watcher's report.
    filesChanged();
  } else if (method == "workspace/didChangeWorkspaceFolders") {
    // Folders are stored and compared in the form WorkspaceFiles gives its root, so a removed
    // folder matches the entry made when it was added. Removals come first: a folder named in both
    // lists ends up present.
    const Json& event = params.at("event");
    for (const Json& f : event.value("removed", Json::array()))
      if (const auto path = pathFromUri(f.at("uri").get<std::string>()))
        roots_.erase(std::remove(roots_.begin(), roots_.end(), WorkspaceFiles(*path).root()),
                     roots_.end());
    for (const Json& f : event.value("added", Json::array()))
      if (const auto path = pathFromUri(f.at("uri").get<std::string>()))
        roots_.push_back(WorkspaceFiles(*path).root());
    // Runs after roots_ is up to date, because publishing places each document by these roots.
    filesChanged();
  } else if (method == "initialized") {
    // Clients that can watch files for us report the diagram files' changes.
    if (!watchFiles_) return;
    // This is a request from the server, so it carries an id. The client's answer has no method,
    // and handle drops it for that reason.
    send_(text(
        {{"jsonrpc", "2.0"},
         {"id", "orvo-watch-diagrams"},
         {"method", "client/registerCapability"},
         {"params",
          {{"registrations",
            Json::array({{{"id", "diagram-files"},
                          {"method", "workspace/didChangeWatchedFiles"},
                          {"registerOptions",
                           {{"watchers", Json::array({{{"globPattern", "**/*.c4"}}})}}}}})}}}}));
  }
}

std::string LanguageServer::initialize(const Json& params) {
  initialized_ = true;
  const auto addRoot = [&](const Json& uri) {
    // The root URI may be null in the protocol, and a folder without a URI arrives here as null
    // too; neither adds a root.
    if (!uri.is_string()) return;
    if (const auto path = pathFromUri(uri.get<std::string>()))
      roots_.push_back(WorkspaceFiles(*path).root());
  };
  if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array())
    for (const Json& f : params["workspaceFolders"]) addRoot(f.value("uri", Json()));
  // Each older way to name the root counts only if the ones before it gave none: first the
  // workspace folders, then rootUri, then rootPath. Without a root, place falls back to each
  // document's own folder.
  if (roots_.empty()) addRoot(params.value("rootUri", Json()));
  if (roots_.empty() && params.contains("rootPath") && params["rootPath"].is_string())
    roots_.push_back(WorkspaceFiles(params["rootPath"].get<std::string>()).root());
  // {"unrelatedElements": true} reports elements that no relationship names.
  const Json options = params.value("initializationOptions", Json::object());
  // A client may send null for the options; value would throw on that, hence the test for an
  // object.
  if (options.is_object()) checks_.unrelatedElements = options.value("unrelatedElements", false);
  const Json capabilities = params.value("capabilities", Json::object());
  // The pointer lookup yields false if a step along the path is missing, so the client need not
  // send the outer objects. The flag is used later, when the initialized notification arrives.
  watchFiles_ = capabilities.value(
      "/workspace/didChangeWatchedFiles/dynamicRegistration"_json_pointer, false);
  const bool prepare =
      capabilities.value("/textDocument/rename/prepareSupport"_json_pointer, false);
  // The object form is only for clients that announced prepareSupport; the others get a plain
  // true.
  Json rename = true;
  if (prepare) rename = {{"prepareProvider", true}};
  // What is announced here must match the code: change 2 promises ranged edits, which didChange
  // applies, and each provider needs its entry in dispatch. The rename filters name folders as
  // well as diagrams, because moving a folder moves the diagrams in it.
  return text(
      {{"capabilities",
        {{"positionEncoding", "utf-16"},
         {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", true}}},
         {"completionProvider", {{"triggerCharacters", {">", " ", "/"}}}},
         {"hoverProvider", true},
         {"definitionProvider", true},
         {"referencesProvider", true},
         {"renameProvider", rename},
         {"documentSymbolProvider", true},
         {"documentLinkProvider", {{"resolveProvider", false}}},
         {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
         {"workspace",
          {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}},
           // Renaming or moving a diagram or a folder updates the drilldown lines.
           {"fileOperations",
            {{"willRename",
              {{"filters",
                Json::array({{{"scheme", "file"}, {"pattern", {{"glob", "**/*.c4"}}}},
                             {{"scheme", "file"},
                              {"pattern", {{"glob", "**"}, {"matches", "folder"}}}}})}}}}}}}}},
       {"serverInfo", {{"name", "orvo"}, {"version", ORVO_VERSION}}}});
}

void LanguageServer::didOpen(const Json& params) {
  const Json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  // Opening a URI that is already known reuses its entry and replaces its contents.
  Document& doc = documents_[uri];
  // A URI that pathFromUri cannot read leaves the path empty. Such a document is still analysed,
  // but place gives it no workspace.
  doc.path = pathFromUri(uri).value_or("");
  doc.version = item.value("version", 0);
  doc.analysis = std::make_unique<DocumentAnalysis>(item.at("text").get<std::string>());
  publish(uri);
  // A diagram not yet saved exists for the drilldowns of the others from now on.
  if (!doc.path.empty() && !path_exists(doc.path)) publishOthers(uri);
}

// The named document is skipped because didOpen has just published it; after didClose it is no
// longer in the map.
void LanguageServer::publishOthers(const std::string& uri) {
  for (const auto& [other, doc] : documents_)
    if (other != uri) publish(other);
}

void LanguageServer::didChange(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return;
  Document& doc = found->second;
  // The edits go into a copy, so a malformed change that throws midway leaves the document's text,
  // version and analysis as they were.
  std::string text = doc.analysis->text();
  // Ranged changes are placed by the analysis of the text they apply to: the document's for
  // the first, a fresh one for each later change of the same notification.
  std::unique_ptr<DocumentAnalysis> changed;
  const DocumentAnalysis* current = doc.analysis.get();
  for (const Json& change : params.at("contentChanges")) {
    if (!change.contains("range")) {
      text = change.at("text").get<std::string>();
    } else {
      if (!current) current = (changed = std::make_unique<DocumentAnalysis>(text)).get();
      const TextRange r = rangeFrom(change["range"]);
      const std::uint32_t from = current->offsetOf(r.start);
      // An end before the start is raised to the start, since the unsigned subtraction below would
      // wrap to a huge length. With from at 10 and an end at 7, the change becomes an insertion at
      // 10.
      const std::uint32_t to = std::max(from, current->offsetOf(r.end));
      text.replace(from, to - from, change.at("text").get<std::string>());
    }
    // The text has moved on from the analysis. A new one is built only if another ranged change
    // follows; a full replacement needs none.
    current = nullptr;
  }
  doc.version = params.at("textDocument").value("version", doc.version);
  // Replaced only after the loop, because current points at the old analysis during the first
  // change.
  doc.analysis = std::make_unique<DocumentAnalysis>(std::move(text));
  publish(uri);
}

void LanguageServer::didClose(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  // Worked out before the erase, which makes found invalid.
  const bool unsaved =
      found != documents_.end() && !found->second.path.empty() && !path_exists(found->second.path);
  documents_.erase(uri);
  // Clients keep showing the last diagnostics they received, so an empty list is sent to clear
  // them.
  send_(text({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}}));
  // A closed diagram that was never saved is gone for the others' drilldowns.
  if (unsaved) publishOthers(uri);
}

// A file appeared, went or was saved: the file lists are read again and every open document's
// drilldown targets checked again.
void LanguageServer::filesChanged() {
  // Every file list is dropped before the first publish, so no document is checked against an old
  // one.
  for (auto& [root, files] : workspaces_) files->forget();
  for (const auto& [uri, doc] : documents_) publish(uri);
}

// Handlers get their document here. A URI that is not open ends the request with kInvalidParams,
// so they need no check of their own.
const LanguageServer::Document& LanguageServer::document(const Json& params) const {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  if (found == documents_.end()) throw RequestError(kInvalidParams, "document not open: " + uri);
  return found->second;
}

// Finds the file list a document belongs to and brings that list up to date with the editor. Call
// it for each request or publish rather than keeping the result, as roots and open documents
// change in between.
LanguageServer::Placement LanguageServer::place(const Document& doc) {
  Placement where;
  if (doc.path.empty()) return where;
  // The innermost workspace folder that holds the document, else the document's own folder.
  std::string root;
  // The slash at the end of the prefix keeps "/work/app" from claiming "/work/app2/x.c4". With
  // both "/work" and "/work/app" as roots, "/work/app/x.c4" goes to the longer one.
  for (const std::string& r : roots_) {
    const std::string prefix = r.ends_with('/') ? r : r + "/";
    if (doc.path.starts_with(prefix) && r.size() > root.size()) root = r;
  }
  if (root.empty()) root = WorkspaceFiles(folderOf(doc.path)).root();
  WorkspaceFiles& files = workspace(root);
  std::vector<std::string> open;
  for (const auto& [uri, other] : documents_)
    if (!other.path.empty())
      if (auto rel = files.relativePath(other.path); rel && !rel->empty())
        open.push_back(std::move(*rel));
  // The full list is handed over on each call, so closed documents drop out and diagrams not yet
  // saved are included. Documents outside this root have no relative path and were skipped.
  files.setOpen(std::move(open));
  where.files = &files;
  where.context.path = files.relativePath(doc.path);
  where.context.files = &files;
  return where;
}

// Created on first use and then shared by all documents under the root. The map compares plain
// text, so pass a root in the form WorkspaceFiles returns, or one folder gets two lists.
WorkspaceFiles& LanguageServer::workspace(const std::string& root) {
  auto& files = workspaces_[root];
  if (!files) files = std::make_unique<WorkspaceFiles>(root);
  return *files;
}

// Needs a placement with a file list, so callers test where.files first. The range is empty and
// lies at the very start of the file.
Json LanguageServer::locationOf(const std::string& workspacePath, const Placement& where) const {
  const std::string& root = where.files->root();
  return {
      {"uri", uriFromPath(root.ends_with('/') ? root + workspacePath : root + "/" + workspacePath)},
      {"range", rangeJson({{1, 1}, {1, 1}})}};
}

// The document must be open, since at throws otherwise. A message goes out even with no
// diagnostics, because the empty list removes those the client showed before.
void LanguageServer::publish(const std::string& uri) {
  const Document& doc = documents_.at(uri);
  const Placement where = place(doc);
  std::string out =
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":";
  append_json_string(out, uri);
  out += ",\"version\":" + std::to_string(doc.version) + ",\"diagnostics\":[";
  bool first = true;
  for (const LanguageDiagnostic& d : doc.analysis->diagnostics(where.context, checks_)) {
    out += first ? "{\"range\":" : ",{\"range\":";
    first = false;
    appendRange(out, d.range);
    out += ",\"severity\":" + std::to_string(severityNumber(d.severity)) + ",\"code\":";
    append_json_string(out, toString(d.code));
    out += ",\"source\":\"orvo\",\"message\":";
    append_json_string(out, d.message);
    if (d.related) {
      // The related range lies in the same document, so its location repeats the URI.
      out += ",\"relatedInformation\":[{\"location\":{\"uri\":";
      append_json_string(out, uri);
      out += ",\"range\":";
      appendRange(out, *d.related);
      out += "},\"message\":\"first defined here\"}]";
    }
    // The client hands this data back with a code action request, where codeAction reads the
    // suggestion and needs no new analysis.
    if (!d.suggestion.empty()) {
      out += ",\"data\":{\"suggestion\":";
      append_json_string(out, d.suggestion);
      out += "}";
    }
    out += "}";
  }
  out += "]}}";
  send_(out);
}

std::string LanguageServer::completion(const Json& params) {
  const Document& doc = document(params);
  const Placement where = place(doc);
  const Completion found = doc.analysis->complete(positionFrom(params), where.context);
  // All items replace the same range, so its text is built once and copied into each.
  std::string range;
  appendRange(range, found.range);
  std::string out = found.incomplete ? "{\"isIncomplete\":true,\"items\":["
                                     : "{\"isIncomplete\":false,\"items\":[";
  // A size estimate that saves regrowth and limits nothing: 100 items with a range text of 65
  // bytes reserve 22500 bytes.
  out.reserve(found.items.size() * (160 + range.size()));
  int order = 0;
  for (const CompletionItem& item : found.items) {
    std::string detail = item.detail;
    // The type follows the item's detail in parentheses, or stands alone if there is no detail.
    if (item.elementType) {
      const std::string_view type = toString(*item.elementType);
      detail =
          item.detail.empty() ? std::string(type) : detail.append(" (").append(type).append(")");
    }
    char sortText[16];
    // Clients sort by this text, and the zeros keep the analysis's order: "00002" comes before
    // "00010", while "10" would come before "2".
    std::snprintf(sortText, sizeof sortText, "%05d", order);
    // The increment happens here, so sortText must be formatted above this line. The test sees the
    // old value, and only the first item goes without a comma.
    out += order++ == 0 ? "{\"label\":" : ",{\"label\":";
    append_json_string(out, item.label);
    out += ",\"kind\":" + std::to_string(completionKindNumber(item.kind)) + ",\"detail\":";
    append_json_string(out, detail);
    out.append(",\"sortText\":\"").append(sortText).append("\",\"textEdit\":{\"range\":");
    out += range;
    out += ",\"newText\":";
    append_json_string(out, item.label);
    out += "}}";
  }
  out += "]}";
  return out;
}

std::string LanguageServer::definition(const Json& params) {
  const Document& doc = document(params);
  const Placement where = place(doc);
  const auto found = doc.analysis->definition(positionFrom(params), where.context);
  if (!found) return "null";
  // A drilldown leads to the start of another file; any other definition is a range in the
  // document that was asked about.
  if (found->kind == Definition::Kind::File) {
    if (!where.files) return "null";
    return text(locationOf(found->path, where));
  }
  return text({{"uri", params.at("textDocument").at("uri")}, {"range", rangeJson(found->range)}});
}

std::string LanguageServer::hover(const Json& params) {
  const auto found = document(params).analysis->hover(positionFrom(params));
  if (!found) return "null";
  return text({{"contents", {{"kind", "markdown"}, {"value", hoverMarkdown(*found)}}},
               {"range", rangeJson(found->range)}});
}

std::string LanguageServer::references(const Json& params) {
  const Document& doc = document(params);
  const TextPosition at = positionFrom(params);
  const bool withDeclaration = params.value("/context/includeDeclaration"_json_pointer, true);
  // Stays empty when the client wants declarations included, which is also the default. Otherwise
  // it collects the range of the id in each element statement whose id text equals the one at the
  // position, and the loop below leaves those ranges out.
  std::vector<TextRange> definitions;
  if (!withDeclaration)
    if (const auto id = doc.analysis->idAt(at))
      for (const auto& st : doc.analysis->outline().statements)
        if (st.kind == StatementKind::Element &&
            doc.analysis->text().compare(st.id.begin, st.id.end - st.id.begin, id->first) == 0)
          definitions.push_back(doc.analysis->rangeOf(st.id));
  Json out = Json::array();
  for (const TextRange& r : doc.analysis->references(at))
    if (std::find(definitions.begin(), definitions.end(), r) == definitions.end())
      out.push_back({{"uri", params.at("textDocument").at("uri")}, {"range", rangeJson(r)}});
  return text(out);
}

std::string LanguageServer::prepareRename(const Json& params) {
  const auto id = document(params).analysis->idAt(positionFrom(params));
  // A null result tells the client that nothing at this position can be renamed.
  if (!id) return "null";
  return text({{"range", rangeJson(id->second)}, {"placeholder", id->first}});
}

// The edits cover only the document in the request. A refusal reported by the analysis becomes an
// error reply whose message the client can show.
std::string LanguageServer::rename(const Json& params) {
  const RenameResult result = document(params).analysis->rename(
      positionFrom(params), params.at("newName").get<std::string>());
  if (!result.error.empty()) throw RequestError(kRequestFailed, result.error);
  Json edits = Json::array();
  for (const TextEdit& e : result.edits)
    edits.push_back({{"range", rangeJson(e.range)}, {"newText", e.newText}});
  return text(
      {{"changes", {{params.at("textDocument").at("uri").get<std::string>(), std::move(edits)}}}});
}

std::string LanguageServer::documentSymbol(const Json& params) {
  Json out = Json::array();
  for (const DocumentSymbol& s : document(params).analysis->symbols()) out.push_back(symbolJson(s));
  return text(out);
}

std::string LanguageServer::documentLink(const Json& params) {
  const Document& doc = document(params);
  const Placement where = place(doc);
  Json out = Json::array();
  if (!where.files) return "[]";
  for (const DocumentLink& link : doc.analysis->links(where.context)) {
    // A missing target has its diagnostic instead.
    if (link.path.empty() || !where.files->hasDiagram(link.path)) continue;
    // Only the URI of the location is used, as a document link has no target range.
    Json item = locationOf(link.path, where);
    out.push_back({{"range", rangeJson(link.range)},
                   {"target", item["uri"]},
                   {"tooltip", "Open " + link.path}});
  }
  return text(out);
}

// Quick fixes: each reported diagnostic with a suggestion offers to write it.
std::string LanguageServer::codeAction(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  // Called only for its check: it throws if the document is not open.
  document(params);
  Json out = Json::array();
  // Works from the diagnostics the client sends along, not from a new analysis, and replaces
  // exactly the range each one reports.
  for (const Json& d : params.value("/context/diagnostics"_json_pointer, Json::array())) {
    const Json suggestion = d.value("/data/suggestion"_json_pointer, Json());
    // Diagnostics without a suggestion, including those of other tools, offer no fix.
    if (!suggestion.is_string()) continue;
    out.push_back(
        {{"title", "Change to \"" + suggestion.get_ref<const std::string&>() + "\""},
         {"kind", "quickfix"},
         {"diagnostics", Json::array({d})},
         {"isPreferred", true},
         {"edit",
          {{"changes",
            {{uri, Json::array({{{"range", d.at("range")}, {"newText", suggestion}}})}}}}}});
  }
  return text(out);
}

// Before files or folders are renamed: the edits that keep every drilldown line of the
// workspace folders pointing at its file, in open documents as the editor holds them and in
// the other diagrams as they are on disk.
std::string LanguageServer::willRenameFiles(const Json& params) {
  std::vector<std::pair<std::string, std::string>> renamed;  // absolute old and new paths
  for (const Json& f : params.at("files")) {
    const auto from = pathFromUri(f.at("oldUri").get<std::string>());
    const auto to = pathFromUri(f.at("newUri").get<std::string>());
    if (from && to) renamed.emplace_back(*from, *to);
  }
  // The open documents by absolute path, with the URI the client knows them by.
  std::map<std::string, std::pair<std::string, const Document*>> open;
  for (const auto& [uri, doc] : documents_)
    if (!doc.path.empty()) open[WorkspaceFiles(doc.path).root()] = {uri, &doc};
  Json changes = Json::object();
  for (const std::string& root : roots_) {
    WorkspaceFiles& files = workspace(root);
    std::vector<PathMove> moves;
    for (const auto& [from, to] : renamed) {
      // Only moves with both ends inside this root count. An empty old path means the root itself
      // was renamed, which leaves the paths relative to it unchanged.
      const auto oldPath = files.relativePath(from), newPath = files.relativePath(to);
      if (oldPath && newPath && !oldPath->empty()) moves.push_back({*oldPath, *newPath});
    }
    if (moves.empty()) continue;
    // The list must show the files as they are now, just before the rename, so a remembered one is
    // dropped.
    files.forget();
    std::vector<std::string> paths = files.diagrams();
    // Open diagrams that are missing from the list, such as unsaved ones, are added once; their
    // drilldown lines need the edits too.
    for (const auto& [absolute, doc] : open)
      if (const auto rel = files.relativePath(absolute);
          rel && std::find(paths.begin(), paths.end(), *rel) == paths.end())
        paths.push_back(*rel);
    for (const std::string& path : paths) {
      const std::string absolute = root.ends_with('/') ? root + path : root + "/" + path;
      // Keeps an analysis read from disk alive for this round of the loop. For an open document it
      // stays empty and analysis points at the document's own, so the edit ranges fit the editor's
      // text.
      std::optional<DocumentAnalysis> fromDisk;
      const DocumentAnalysis* analysis = nullptr;
      std::string uri;
      if (const auto found = open.find(absolute); found != open.end()) {
        uri = found->second.first;
        analysis = found->second.second->analysis.get();
      } else {
        uri = uriFromPath(absolute);
        try {
          analysis = &fromDisk.emplace(read_file(absolute));
        } catch (const std::exception&) {
          continue;  // unreadable: nothing to update
        }
      }
      // The diagram's own path after the moves is passed as well, because the file holding the
      // line may be among those moved.
      const std::vector<TextEdit> edits =
          analysis->relinkDrilldowns(path, movedPath(path, moves), moves);
      if (edits.empty()) continue;
      Json list = Json::array();
      for (const TextEdit& e : edits)
        list.push_back({{"range", rangeJson(e.range)}, {"newText", e.newText}});
      // Assigned, not appended: a diagram under two nested roots is visited twice, and adding both
      // lists would edit the same lines twice.
      changes[uri] = std::move(list);
    }
  }
  return text({{"changes", std::move(changes)}});
}

}  // namespace orvo
