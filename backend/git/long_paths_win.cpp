// Windows: core.longpaths = true for the repositories this program opens, as one read-only
// configuration level above all others, held in memory: the user's files stay as they are.
#include <git2/sys/config.h>

#include <cstring>
#include <new>

#include "git/handles.h"
#include "git/long_paths.h"

namespace orvo {
namespace {

constexpr const char* kKey = "core.longpaths";
constexpr const char* kValue = "true";

// libgit2 calls back with a pointer to base, and self casts it to the whole struct, which works
// only while base stays at offset 0.
struct LongPaths {
  git_config_backend base;  // first: libgit2 hands this pointer back
  git_config_level_t level = GIT_CONFIG_LEVEL_APP;
};

LongPaths* self(git_config_backend* backend) { return reinterpret_cast<LongPaths*>(backend); }

// The receiver releases the entry through entry->free, which deletes only the struct, since name
// and value point to constants. A failed allocation comes back as null, because a C++ exception
// must not pass through libgit2's C code.
git_config_entry* new_entry(git_config_level_t level) {
  auto* entry = new (std::nothrow) git_config_entry{};
  if (entry == nullptr) return nullptr;
  entry->name = kKey;
  entry->value = kValue;
  entry->level = level;
  entry->free = [](git_config_entry* e) { delete e; };
  return entry;
}

struct OneEntry {
  git_config_iterator base;  // first, as above
  git_config_entry entry{};
  bool done = false;
};

git_config_backend* make_backend();

int open(git_config_backend* backend, git_config_level_t level, const git_repository*) {
  self(backend)->level = level;
  return 0;
}

int get(git_config_backend* backend, const char* key, git_config_entry** out) {
  *out = nullptr;
  // GIT_ENOTFOUND sends libgit2 on to the lower levels, so other keys are still answered from the
  // user's own configuration.
  if (std::strcmp(key, kKey) != 0) return GIT_ENOTFOUND;
  *out = new_entry(self(backend)->level);
  return *out == nullptr ? -1 : 0;
}

// A level held in memory has nowhere to store a change, so the writing callbacks refuse, in line
// with the readonly mark.
int refuse_set(git_config_backend*, const char*, const char*) { return GIT_ERROR; }
int refuse_multivar(git_config_backend*, const char*, const char*, const char*) {
  return GIT_ERROR;
}
int refuse_del(git_config_backend*, const char*) { return GIT_ERROR; }
int refuse_del_multivar(git_config_backend*, const char*, const char*) { return GIT_ERROR; }

int iterator(git_config_iterator** out, git_config_backend* backend) {
  auto* it = new (std::nothrow) OneEntry{};
  if (it == nullptr) return -1;
  it->base.backend = backend;
  it->entry.name = kKey;
  it->entry.value = kValue;
  it->entry.level = self(backend)->level;
  // The first call hands out the single entry, the second ends the listing with GIT_ITEROVER.
  it->base.next = [](git_config_entry** entry, git_config_iterator* iter) {
    auto* one = reinterpret_cast<OneEntry*>(iter);
    if (one->done) return static_cast<int>(GIT_ITEROVER);
    one->done = true;
    *entry = &one->entry;  // belongs to the iterator
    return 0;
  };
  it->base.free = [](git_config_iterator* iter) { delete reinterpret_cast<OneEntry*>(iter); };
  *out = &it->base;
  return 0;
}

// The value never changes, so a fresh backend with the same level is a full snapshot with a
// lifetime of its own.
int snapshot(git_config_backend** out, git_config_backend* backend) {
  *out = make_backend();
  if (*out == nullptr) return -1;
  self(*out)->level = self(backend)->level;
  return 0;
}

int lock(git_config_backend*) { return 0; }
int unlock(git_config_backend*, int) { return 0; }
void free_backend(git_config_backend* backend) { delete self(backend); }

git_config_backend* make_backend() {
  auto* backend = new (std::nothrow) LongPaths{};
  if (backend == nullptr) return nullptr;
  git_config_backend& b = backend->base;
  // Fills the whole struct with defaults, so it has to run before the fields below are set, or it
  // would wipe them.
  git_config_init_backend(&b, GIT_CONFIG_BACKEND_VERSION);
  b.readonly = 1;
  b.open = open;
  b.get = get;
  b.set = refuse_set;
  b.set_multivar = refuse_multivar;
  b.del = refuse_del;
  b.del_multivar = refuse_del_multivar;
  b.iterator = iterator;
  b.snapshot = snapshot;
  b.lock = lock;
  b.unlock = unlock;
  b.free = free_backend;
  return &b;
}

}  // namespace

// The config obtained here is a counted reference to the one the repository uses, so the added
// level stays in force after our handle is released.
int allow_long_paths(git_repository* repo) {
  git_config* raw = nullptr;
  int rc = git_repository_config(&raw, repo);
  if (rc < 0) return rc;
  const ConfigPtr config(raw);
  git_config_backend* backend = make_backend();
  if (backend == nullptr) return -1;
  // Added right after the repository is opened, before libgit2 first reads and caches the
  // setting for it.
  rc = git_config_add_backend(config.get(), backend, GIT_CONFIG_LEVEL_APP, repo, 1);
  // On success the configuration owns the backend and frees it through free_backend; after a
  // failure it is still ours to free.
  if (rc < 0) backend->free(backend);
  return rc;
}

}  // namespace orvo
