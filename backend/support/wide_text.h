// Windows only: text between the UTF-8 the program works in and the UTF-16 of the wide-character
// APIs, and the text of Win32 error codes.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

// UTF-8 to UTF-16; invalid bytes become U+FFFD (they can name no file there).
std::wstring wide(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);
// A path for the wide-character file APIs: forward slashes turned into backslashes, and the
// "\\?\" prefix so that paths beyond MAX_PATH (260 characters) work; a relative path is
// made absolute and "." and ".." parts are resolved first, as the system would without the
// prefix. Device paths ("\\.\", "NUL") are passed as the system names them.
std::wstring wide_path(std::string_view utf8);
// Appends one argument to a command line as the C runtime of the child splits it back
// (CommandLineToArgvW's rule): quoted when it holds a blank, a tab or a quote, or is empty;
// backslashes doubled before a quote.
void append_command_argument(std::wstring& line, const std::wstring& arg);

}  // namespace orvo
