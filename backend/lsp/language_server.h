// `orvo lsp`: the language server. It keeps the documents the client opened, answers their
// questions with the core's language analysis, and publishes their diagnostics on every
// change. Transport-free: messages come in through `handle` and go out through `send`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp/workspace_files.h"
#include "orvo/analysis.h"
#include "support/json.h"

namespace orvo {

class LanguageServer {
 public:
  // Receives each outgoing message as JSON text.
  using Send = std::function<void(const std::string&)>;

  explicit LanguageServer(Send send);

  // One message from the client: a request (answered through `send`) or a notification.
  void handle(const Json& message);
  // A body that is not JSON: answered with a parse error.
  void handleUnreadable(const std::string& reason);

  // After "exit" (or the end of the input) the process ends with `exitCode()`: 0 when
  // "shutdown" came first.
  bool exited() const { return exited_; }
  int exitCode() const { return shutdown_ ? 0 : 1; }

 private:
  struct Document {
    std::string path;  // absolute, "/"-separated
    int version = 0;
    std::unique_ptr<DocumentAnalysis> analysis;
  };

  // A document's place: the workspace folder it lies in and its path there.
  struct Placement {
    WorkspaceFiles* files = nullptr;
    DocumentContext context;
  };

  // The result of a request as JSON text.
  std::string dispatch(const std::string& method, const Json& params);
  void notify(const std::string& method, const Json& params);

  std::string initialize(const Json& params);
  void didOpen(const Json& params);
  void didChange(const Json& params);
  void didClose(const Json& params);
  void filesChanged();

  std::string completion(const Json& params);
  std::string definition(const Json& params);
  std::string hover(const Json& params);
  std::string references(const Json& params);
  std::string prepareRename(const Json& params);
  std::string rename(const Json& params);
  std::string documentSymbol(const Json& params);
  std::string documentLink(const Json& params);
  std::string codeAction(const Json& params);
  std::string willRenameFiles(const Json& params);

  const Document& document(const Json& params) const;
  Placement place(const Document& doc);
  WorkspaceFiles& workspace(const std::string& root);
  void publish(const std::string& uri);
  void publishOthers(const std::string& uri);  // every open document but this one
  Json locationOf(const std::string& workspacePath, const Placement& where) const;

  Send send_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  bool watchFiles_ = false;         // the client watches files for servers that ask
  CheckOptions checks_;             // from the client's initialization options
  std::vector<std::string> roots_;  // workspace folders, absolute
  std::map<std::string, std::unique_ptr<WorkspaceFiles>> workspaces_;  // by root
  std::map<std::string, Document> documents_;                          // by URI
};

}  // namespace orvo
