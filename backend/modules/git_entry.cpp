// The git module's entry point: the table of the backend's libgit2 calls.
#include <dlfcn.h>

#include "git/discovery.h"
#include "modules/git_functions.h"

namespace {

// True while libgit2 initialises, on the thread that loads the module.
bool initialising_libgit2 = false;

}  // namespace

// libgit2 built on mbed TLS parses the whole system CA bundle while it initialises, a fifth of
// the work of a status call, for TLS connections this program never makes: pull and push run
// the git program. This definition comes before mbed TLS's in the module's lookup scope, so it
// answers that one parse with no certificates loaded (a TLS connection through libgit2 would
// then fail verification, never pass it unchecked); every other call reaches mbed TLS.
extern "C" __attribute__((visibility("default"))) int mbedtls_x509_crt_parse_file(
    void* chain, const char* path) {
  if (initialising_libgit2) return 0;
  using Parse = int (*)(void*, const char*);
  static const auto parse = reinterpret_cast<Parse>(::dlsym(RTLD_NEXT, __func__));
  constexpr int kFileIoError = -0x3E00;  // MBEDTLS_ERR_PK_FILE_IO_ERROR
  return parse != nullptr ? parse(chain, path) : kFileIoError;
}

extern "C" __attribute__((visibility("default"))) const orvo::GitFunctions* orvo_git_functions() {
  initialising_libgit2 = true;
  orvo::ensure_libgit2();
  initialising_libgit2 = false;
  static constexpr orvo::GitFunctions functions{
      &orvo::git_status,
      &orvo::git_repo_info,
      static_cast<orvo::GitDiffResult (*)(const std::string&, const std::string&)>(&orvo::git_diff),
      static_cast<void (*)(const std::string&, const std::string&)>(&orvo::git_revert),
      &orvo::git_commit,
      &orvo::git_pull,
      &orvo::git_push,
  };
  return &functions;
}
