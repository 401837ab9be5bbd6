// file: URIs of the language server protocol and the paths they name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// The path of a file: URI, percent-escapes decoded ("file:///C:/x" gives "C:/x", a host gives
// "//host/..."); nullopt for another scheme or a malformed escape.
std::optional<std::string> pathFromUri(std::string_view uri);

// The file: URI of an absolute "/"-separated path, its bytes escaped as clients write them.
std::string uriFromPath(std::string_view path);

}  // namespace orvo
