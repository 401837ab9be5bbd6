/*
 * Handlers for searching files, starting and stopping the watcher, and loading and saving the app
 * state, listed with their command names in one table. Those that take arguments read them through
 * Args, hand them to the module that does the work, and turn its outcome into Json or null. The
 * watcher handlers share ctx.watcher, so a stop acts on the same object an earlier start was
 * given. Load and save share ctx.paths.state_file.
 */
#include "commands/workspace_commands.h"

#include <iostream>

#include "app/paths.h"
#include "commands/args.h"
#include "search/files_search.h"
#include "state/app_state.h"
#include "state/state_file.h"
#include "watcher/watcher.h"
#include "watcher/watcher_state.h"

namespace orvo {
namespace {

Json files_search_command(const Json& args, CommandContext&) {
  const Args a(args, "files_search");
  const std::string root = a.path("root");
  const std::string query = a.string("query");
  const bool case_sensitive = a.boolean("caseSensitive");
  Json hits = Json::array();
  for (const SearchHit& h : files_search(root, query, case_sensitive)) {
    Json j = Json::object();
    j["path"] = h.path;
    j["relative_path"] = h.relative_path;
    j["line"] = h.line;
    j["column"] = h.column;
    j["preview"] = h.preview;
    hits.push_back(std::move(j));
  }
  return hits;
}

Json watcher_start_command(const Json& args, CommandContext& ctx) {
  const std::string path = Args(args, "watcher_start").path("path");
  Json result = Json::object();
  // Set before the loop so that a start that yields no folders still answers with an empty array,
  // not a missing key.
  result["git_folders"] = Json::array();
  for (const std::string& folder : watcher_start(ctx.watcher, path, ctx.emit)) {
    result["git_folders"].push_back(folder);
  }
  return result;
}

Json watcher_stop_command(const Json&, CommandContext& ctx) {
  watcher_stop(ctx.watcher);
  return nullptr;
}

Json state_load_command(const Json&, CommandContext& ctx) {
  return app_state_json(load_state(ctx.paths.state_file, std::cerr));
}

Json state_save_command(const Json& args, CommandContext& ctx) {
  const Args a(args, "state_save");
  AppState state;
  // Parsing is finished before save_state runs, so a malformed state becomes an error on the
  // argument "state" and the file is not touched.
  try {
    state = app_state_from_json(a.value("state"));
  } catch (const StateFormatError& e) {
    throw a.invalid("state", e.what());
  }
  save_state(ctx.paths.state_file, state);
  return nullptr;
}

}  // namespace

Json app_state_json(const AppState& s) {
  Json j = Json::object();
  // An absent optional is written as null, so the key is present either way; active_tab_path and
  // window follow the same rule.
  j["folder_path"] = s.folder_path ? Json(*s.folder_path) : Json(nullptr);
  Json tabs = Json::array();
  for (const PersistedTab& t : s.open_tabs) {
    Json tab = Json::object();
    tab["path"] = t.path;
    tab["name"] = t.name;
    tab["preview"] = t.preview;
    tabs.push_back(std::move(tab));
  }
  j["open_tabs"] = std::move(tabs);
  j["active_tab_path"] = s.active_tab_path ? Json(*s.active_tab_path) : Json(nullptr);
  j["theme"] = s.theme;
  j["view_mode"] = s.view_mode;
  j["single_tab_mode"] = s.single_tab_mode;
  j["sidebar_width"] = s.sidebar_width;
  j["split_ratio"] = s.split_ratio;
  j["export_background"] = s.export_background;
  if (s.window) {
    Json w = Json::object();
    w["x"] = s.window->x;
    w["y"] = s.window->y;
    w["width"] = s.window->width;
    w["height"] = s.window->height;
    w["maximized"] = s.window->maximized;
    j["window"] = std::move(w);
  } else {
    j["window"] = nullptr;
  }
  return j;
}

// The names of commands that take arguments are repeated in their handlers' Args, so a rename has
// to change both places.
std::vector<CommandSpec> workspace_commands() {
  return {
      {"files_search", files_search_command}, {"watcher_start", watcher_start_command},
      {"watcher_stop", watcher_stop_command}, {"state_load", state_load_command},
      {"state_save", state_save_command},
  };
}

}  // namespace orvo
