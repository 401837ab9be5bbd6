#include "state/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <system_error>

#include "fs/fs_error.h"
#include "search/unicode_text.h"

namespace orvo {
namespace {

[[noreturn]] void fail(const std::string& step, const std::string& cause) {
  throw StateFileError(step + ": " + cause);
}

std::string os_cause(int code) { return os_error_text(code); }

// nlohmann prefixes its messages with an exception id that says nothing to a reader.
std::string parser_message(const std::exception& e) {
  std::string msg = e.what();
  if (msg.rfind("[json.exception.", 0) == 0) {
    const std::size_t close = msg.find("] ");
    if (close != std::string::npos) msg.erase(0, close + 2);
  }
  return msg;
}

}  // namespace

AppState load_state(const std::filesystem::path& file, std::ostream& warnings) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return AppState{};

  const std::string step = "read state file " + file.string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(step, os_cause(errno));
  std::string text;
  char buf[16384];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fail(step, os_cause(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) fail(step, "stream did not contain valid UTF-8");

  try {
    return app_state_from_json(nlohmann::json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    warnings << "warning: ignoring unreadable state file " << file.string() << ": "
             << parser_message(e) << std::endl;
  } catch (const StateFormatError& e) {
    warnings << "warning: ignoring unreadable state file " << file.string() << ": " << e.what()
             << std::endl;
  }
  return AppState{};
}

void save_state(const std::filesystem::path& file, const AppState& state) {
  const std::filesystem::path parent = file.parent_path();
  if (parent.empty()) throw StateFileError("state file has no parent");

  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) fail("ensure parent dir " + parent.string(), os_cause(ec.value()));

  std::filesystem::path tmp = file;
  tmp.replace_extension("json.tmp");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("create temp state " + tmp.string(), os_cause(errno));

  std::string bytes;
  try {
    bytes = serialize_app_state(state);
  } catch (const StateFormatError& e) {
    ::close(fd);
    fail("serialize state", e.what());
  }

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      fail("write temp state " + tmp.string(),
           n == 0 ? std::string("failed to write whole buffer") : os_cause(err));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    fail("fsync temp state " + tmp.string(), os_cause(err));
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    fail("rename " + tmp.string() + " -> " + file.string(), os_cause(errno));
  }
}

}  // namespace orvo
