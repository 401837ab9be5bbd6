// The UI compiled into the executable's resources (scripts/gen-win-resources): resource 1 is
// the index, one line per file, "ID KIND PATH" with KIND "ui", "page" or "loader".
#include <windows.h>

#include <map>
#include <sstream>
#include <stdexcept>

#include "shell/win/win_host.h"

namespace orvo::shell {
namespace {

std::optional<std::string> resource_text(int id) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));
  if (!found) return std::nullopt;
  const HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return std::nullopt;
  return std::string(static_cast<const char*>(LockResource(loaded)),
                     SizeofResource(nullptr, found));
}

// "ui /index.html" -> resource id
const std::map<std::string, int>& index() {
  static const std::map<std::string, int> entries = [] {
    std::map<std::string, int> map;
    std::istringstream lines(resource_text(1).value_or(""));
    int id;
    std::string kind, path;
    while (lines >> id >> kind >> path) map[kind + " " + path] = id;
    return map;
  }();
  return entries;
}

}  // namespace

std::optional<std::string> ui_resource(const std::string& path) {
  const auto found = index().find("ui " + path);
  if (found == index().end()) return std::nullopt;
  return resource_text(found->second);
}

std::string bridge_resource() {
  const auto found = index().find("page /bridge.js");
  if (found == index().end()) throw std::runtime_error("missing embedded resource bridge.js");
  return resource_text(found->second).value_or("");
}

std::optional<std::string> loader_resource() {
  const auto found = index().find("loader /WebView2Loader.dll");
  if (found == index().end()) return std::nullopt;
  return resource_text(found->second);
}

}  // namespace orvo::shell
