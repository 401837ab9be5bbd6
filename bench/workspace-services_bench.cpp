// folder_scan and files_search on a generated tree of 20,000 .c4 files, next to find and grep
// on the same tree in the same run; and bursts of 10,000 file changes through the watcher.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/paths.h"
#include "commands/workspace_commands.h"
#include "watcher/watcher.h"
#include "watcher/watcher_state.h"

namespace {

namespace fs = std::filesystem;
using orvo::Json;

// "prefix" followed by the number.
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

// mkdtemp overwrites the six X characters in place and creates the folder, so the pattern must be
// a writable string that ends in them.
fs::path make_temp_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Removes the generated tree when the program ends.
struct TreeDir {
  fs::path path;
  ~TreeDir() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// 20 x 10 x 10 folders with 10 diagrams each; every hundredth names the billing gateway.
const fs::path& tree() {
  // Built on the first call and then shared by the scan, search and shell benchmarks; the static's
  // destructor deletes it at exit.
  static const TreeDir dir{[] {
    const fs::path r = make_temp_dir("orvo-ws-bench");
    int n = 0;
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 10; ++b) {
        for (int c = 0; c < 10; ++c) {
          const fs::path folder =
              r / numbered("area", a) / numbered("part", b) / numbered("Mod", c);
          fs::create_directories(folder);
          for (int f = 0; f < 10; ++f, ++n) {
            // n keeps counting across folders, so ids are unique in the whole tree: a=1, b=2, c=3,
            // f=4 gives n=1234, stored as area1/part2/Mod3/diagram1234.c4.
            const std::string id = std::to_string(n);
            std::ofstream out(folder / ("diagram" + id + ".c4"));
            out << "title Diagram " << id << "\nperson user \"User\"\nsystem web" << id
                << " \"Web App\" \"Serves the UI\"\nsystem db" << id << " \"Database\"\nuser -> web"
                << id << " \"uses\"\nweb" << id << " -> db" << id << " \"reads\"\n";
            // n is a multiple of 100 only when c and f are both 0, so each part folder has one
            // match, in its Mod0: 200 in the tree.
            if (n % 100 == 0) out << "system billing \"Billing Gateway\"\n";
          }
        }
      }
    }
    return r;
  }()};
  return dir.path;
}

// Finds a command by name in the command table and runs it in-process. Paths and watcher state are
// static and so persist between calls; emitted events are dropped.
Json call(const std::string& name, const Json& args) {
  static orvo::AppPaths paths;
  static orvo::WatcherState watcher;
  orvo::CommandContext ctx{paths, watcher, [](const std::string&, const Json&) {}};
  for (const orvo::CommandSpec& c : orvo::workspace_commands()) {
    if (name == c.name) return c.run(args, ctx);
  }
  throw std::logic_error("no command " + name);
}

void run_shell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    // Starting the shell is part of the measured time. Only -1, when no child could be run, skips
    // the benchmark; the command's own exit status is not looked at.
    if (std::system((command + " > /dev/null").c_str()) == -1) state.SkipWithError("no shell");
  }
}

// The command with its JSON text, as the window or `orvo call` would hand it on.
void BM_FolderScan(benchmark::State& state) {
  // Calling tree() here generates the files before the timed loop starts.
  const Json args{{"path", tree().string()}};
  for (auto _ : state) benchmark::DoNotOptimize(call("folder_scan", args).dump());
}
BENCHMARK(BM_FolderScan)->Unit(benchmark::kMillisecond);

void BM_FindReference(benchmark::State& state) {
  // The quotes around the pattern keep the shell from expanding it, so find receives it as
  // written.
  run_shell(state, "find '" + tree().string() + "' -name '*.c4'");
}
BENCHMARK(BM_FindReference)->Unit(benchmark::kMillisecond);

void BM_FilesSearch(benchmark::State& state) {
  const bool case_sensitive = state.range(0) != 0;
  const Json args{{"root", tree().string()},
                  {"query", case_sensitive ? "Billing Gateway" : "billing gateway"},
                  {"caseSensitive", case_sensitive}};
  std::size_t hits = 0;
  for (auto _ : state) {
    const Json result = call("files_search", args);
    hits = result.size();
    benchmark::DoNotOptimize(result.dump());
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FilesSearch)->Arg(1)->Arg(0)->ArgName("case_sensitive")->Unit(benchmark::kMillisecond);

void BM_GrepReference(benchmark::State& state) {
  const bool case_sensitive = state.range(0) != 0;
  // Builds -rnF or -rnFi; F takes the query as a fixed string rather than a regular expression.
  run_shell(state, std::string("grep -rnF") + (case_sensitive ? "" : "i") +
                       " --include='*.c4' 'Billing Gateway' '" + tree().string() + "'");
}
BENCHMARK(BM_GrepReference)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("case_sensitive")
    ->Unit(benchmark::kMillisecond);

// The peak resident size of the whole process, which never falls. A difference of two readings
// therefore shows only growth beyond the earlier peak, and is 0 if memory stayed below it.
long max_rss_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 10,000 changes as fast as one thread can make them: range 0 saves 10,000 new documents
// through a temporary sibling and a rename, range 1 rewrites 1,000 documents ten times in place.
// Reports how many document paths never arrived (must be 0) and the notifier's error lines.
void BM_WatcherBurst(benchmark::State& state) {
  const bool rewrite = state.range(0) != 0;
  for (auto _ : state) {
    const fs::path root = make_temp_dir("orvo-burst-bench");
    // The folders exist before the watcher starts, so the burst itself consists of file changes
    // only.
    for (int d = 0; d < 100; ++d) fs::create_directories(root / numbered("d", d));
    std::vector<std::string> docs;
    for (int i = 0; i < (rewrite ? 1000 : 10000); ++i) {
      // Spreads the documents evenly over the 100 folders: i=1234 becomes d34/doc1234.c4.
      docs.push_back((root / numbered("d", i % 100) / (numbered("doc", i) + ".c4")).string());
    }
    if (rewrite) {
      // The files must exist beforehand so that the burst rewrites them rather than creating them.
      for (const std::string& d : docs) std::ofstream(d) << "x";
    }

    struct Seen {
      std::mutex mutex;
      std::condition_variable cv;
      std::set<std::string> paths;
      std::size_t items = 0;
      std::size_t errors = 0;
    };
    // Both callbacks hold a shared_ptr copy, so the record lives as long as either callback does.
    auto seen = std::make_shared<Seen>();
    orvo::WatcherState watcher;
    const long rss_before = max_rss_kb();
    orvo::watcher_start(
        watcher, root.string(),
        [seen](const std::string&, const Json& payload) {
          std::lock_guard<std::mutex> lock(seen->mutex);
          // The set collapses repeated reports of one path, while items counts each reported
          // entry, repeats included.
          for (const Json& item : payload) seen->paths.insert(item["path"].get<std::string>());
          seen->items += payload.size();
          seen->cv.notify_all();
        },
        [seen](const std::string&) {
          std::lock_guard<std::mutex> lock(seen->mutex);
          ++seen->errors;
        });

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
      // With 1,000 documents, i=345, 1345 and so on up to 9345 hit the same file, ten writes in
      // all; with 10,000, each file is written once.
      const std::string& doc = docs[static_cast<std::size_t>(i) % docs.size()];
      if (rewrite) {
        std::ofstream(doc, std::ios::trunc) << "v" << i;
      } else {
        const std::string tmp = doc + ".tmp";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the rename.
        std::ofstream(tmp) << "v" << i;
        fs::rename(tmp, doc);
      }
    }
    std::size_t missing = 0;
    {
      std::unique_lock<std::mutex> lock(seen->mutex);
      // Reads the shared set, so it must run with the mutex held; wait_for holds it whenever it
      // calls this.
      auto all_seen = [&] {
        missing = 0;
        for (const std::string& d : docs) missing += seen->paths.count(d) == 0;
        return missing == 0;
      };
      // Waiting releases the mutex so callbacks can record paths. After 60 seconds it gives up,
      // and the paths still absent end up in docs_missing.
      seen->cv.wait_for(lock, std::chrono::seconds(60), all_seen);
      all_seen();
    }
    // Covers the writes and the wait. In rewrite mode the wait ends once each path has been seen
    // at least once, not once per write.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The mutex was released with the scope above, so a callback still running can take it while
    // the watcher stops.
    orvo::watcher_stop(watcher);
    state.SetIterationTime(seconds);
    std::lock_guard<std::mutex> lock(seen->mutex);
    state.counters["docs_missing"] = static_cast<double>(missing);
    state.counters["items"] = static_cast<double>(seen->items);
    state.counters["error_lines"] = static_cast<double>(seen->errors);
    state.counters["rss_growth_kb"] = static_cast<double>(max_rss_kb() - rss_before);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}
// Manual time leaves folder setup and cleanup out of the result. The counters are overwritten by
// each pass, so the single iteration makes them describe exactly one burst.
BENCHMARK(BM_WatcherBurst)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rewrite")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
