// The shell's own calls from the page and the events it sends: window operations, monitors,
// native dialogs, external links, the clipboard, the launch target and console forwarding.
// They run on the window's thread and answer at once, even while a backend command runs;
// dialogs open one at a time (ShellCore). Sizes and positions are physical pixels.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "shell/page_protocol.h"

namespace orvo::shell {
namespace {

// Reads a required integer argument, refusing JSON floats: 800 passes while 800.0 throws, because
// the JSON library stores the two as different types. The error names both the key and the type
// that was found.
int int_arg(const Args& args, const char* key) {
  const Json& v = args.value(key);
  if (!v.is_number_integer() && !v.is_number_unsigned())
    throw args.invalid(key, "invalid type: " + json_type_description(v) + ", expected an integer");
  return v.get<int>();
}

// Builds the list that Shape::monitors describes, with position and size as nested objects. No
// monitors gives an empty list, not null, so the page can iterate the answer without a check.
Json monitors_json(const std::vector<Monitor>& monitors) {
  Json list = Json::array();
  for (const Monitor& monitor : monitors) {
    Json m = Json::object();
    m["name"] = monitor.name;
    m["position"] = position_json(monitor.position);
    m["size"] = size_json(monitor.size);
    m["scaleFactor"] = monitor.scale_factor;
    list.push_back(std::move(m));
  }
  return list;
}

// The save dialog's options; anything of the wrong type is refused before the dialog opens.
SaveDialogOptions save_options(const Args& args) {
  // Fields the page leaves out keep the values set here: the title stays "Save", the default path
  // stays empty and there are no filters.
  SaveDialogOptions options;
  options.title = "Save";
  const Json& given = args.value("options");
  if (!given.is_object()) throw args.invalid("options", "expected an object");
  // A missing key leaves `out` as it was, but a key that is present with null is refused, since
  // null is not a string.
  const auto text = [&](const char* key, std::string& out) {
    if (!given.contains(key)) return;
    if (!given[key].is_string()) throw args.invalid("options", std::string(key) + " is not text");
    out = given[key].get<std::string>();
  };
  text("title", options.title);
  text("defaultPath", options.default_path);
  if (given.contains("filters")) {
    if (!given["filters"].is_array()) throw args.invalid("options", "filters is not a list");
    for (const Json& f : given["filters"]) {
      SaveDialogOptions::Filter filter;
      // The is_object test must come first, because value() throws on anything but an object. A
      // missing key yields null from value(), so a missing field and one of the wrong type fail
      // the same test. An empty list of extensions passes.
      if (!f.is_object() || !f.value("name", Json()).is_string() ||
          !f.value("extensions", Json()).is_array())
        throw args.invalid("options", "a filter needs a name and a list of extensions");
      filter.name = f["name"].get<std::string>();
      for (const Json& ext : f["extensions"]) {
        if (!ext.is_string()) throw args.invalid("options", "an extension is not text");
        filter.extensions.push_back(ext.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

// Adapts an action without a result to a handler that must return Json: the call answers null,
// which is what Shape::none accepts. If the action throws, the exception passes through and no
// answer is returned from here.
Json none(std::function<void()> action) {
  action();
  return nullptr;
}

bool is_integer(const Json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

// The order of the tests matters: contains() has to succeed before v[key], because reading a
// missing key of a const object is undefined behaviour in the JSON library. Other keys in the
// object are ignored.
bool has(const Json& v, const char* key, bool (*check)(const Json&)) {
  return v.is_object() && v.contains(key) && check(v[key]);
}

bool is_text(const Json& v) { return v.is_string(); }
bool is_number(const Json& v) { return v.is_number(); }
bool is_size(const Json& v) { return has(v, "width", is_integer) && has(v, "height", is_integer); }
bool is_position(const Json& v) { return has(v, "x", is_integer) && has(v, "y", is_integer); }

}  // namespace

Json size_json(Size size) {
  Json j = Json::object();
  j["width"] = size.width;
  j["height"] = size.height;
  return j;
}

Json position_json(Point position) {
  Json j = Json::object();
  j["x"] = position.x;
  j["y"] = position.y;
  return j;
}

// A scheme counts only at the very start of the text, and the comparison is case-sensitive. The
// colon is part of each entry, so a longer scheme that merely begins with "http" does not match.
bool is_external_url(const std::string& url) {
  static const char* const allowed[] = {"http:", "https:", "mailto:", "tel:"};
  for (const char* scheme : allowed)
    if (url.rfind(scheme, 0) == 0) return true;
  return false;
}

// Percent-encodes control bytes, spaces, non-ASCII bytes and the listed punctuation, one byte at a
// time. A space (0x20) becomes "%20", and a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
std::string encode_url(const std::string& url) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : url) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative, and c >> 4
    // would index before the start of `digits`. As unsigned it gives 12 and 3, hence "C3".
    const auto c = static_cast<unsigned char>(ch);
    // '%' is deliberately absent from the exclusions: a URL that already holds "%20" keeps it
    // instead of turning into "%2520".
    const bool plain = c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' &&
                       c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// The table of calls, built once on first use and unchanged after that. A row holds the name, the
// arguments with their shapes, the shape of the result, the handler and, where the host matters,
// what the call needs from it. An ImmediateCall returns the answer itself; a DialogCall returns an
// opener that reports through `done`.
const std::vector<PageCallSpec>& page_calls() {
  using S = Shape;
  static const std::vector<PageCallSpec> calls = {
      {"window.show", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.show(); });
       })},
      {"window.destroy", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.destroy(); });
       })},
      // As the system's close button: the page gets a close request, saves, then destroys.
      {"window.close", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.close(); });
       })},
      {"window.minimize", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.minimize(); });
       })},
      {"window.maximize", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.maximize(); });
       })},
      {"window.unmaximize", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.unmaximize(); });
       })},
      {"window.toggleMaximize", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] {
           if (c.window.is_maximized())
             c.window.unmaximize();
           else
             c.window.maximize();
         });
       })},
      {"window.isMaximized", {}, S::boolean, ImmediateCall([](CallScope& c, const Args&) -> Json {
         return c.window.is_maximized();
       })},
      {"window.isVisible", {}, S::boolean, ImmediateCall([](CallScope& c, const Args&) -> Json {
         return c.window.is_visible();
       })},
      {"window.setSize",
       {{"width", S::integer}, {"height", S::integer}},
       S::none,
       ImmediateCall([](CallScope& c, const Args& a) {
         // Both arguments are read before the window is touched, so a bad height cannot leave a
         // half-applied size. Braced initialisation runs left to right, so a bad width is the one
         // reported when both are wrong.
         const Size size{int_arg(a, "width"), int_arg(a, "height")};
         return none([&] { c.window.set_size(size); });
       })},
      {"window.setPosition",
       {{"x", S::integer}, {"y", S::integer}},
       S::none,
       ImmediateCall([](CallScope& c, const Args& a) {
         const Point position{int_arg(a, "x"), int_arg(a, "y")};
         return none([&] { c.window.set_position(position); });
       })},
      {"window.outerSize",
       {},
       S::size,
       ImmediateCall([](CallScope& c, const Args&) { return size_json(c.window.outer_size()); }),
       Need::placement},
      {"window.outerPosition",
       {},
       S::position,
       ImmediateCall(
           [](CallScope& c, const Args&) { return position_json(c.window.outer_position()); }),
       Need::placement},
      {"window.scaleFactor", {}, S::number, ImmediateCall([](CallScope& c, const Args&) -> Json {
         return c.window.scale_factor();
       })},
      {"window.monitors", {}, S::monitors, ImmediateCall([](CallScope& c, const Args&) {
         return monitors_json(c.window.monitors());
       })},
      {"window.startDrag", {}, S::none, ImmediateCall([](CallScope& c, const Args&) {
         return none([&] { c.window.start_drag(); });
       })},
      {"dialog.pickFolder",
       {},
       S::path_or_null,
       DialogCall([](CallScope& c, const Args&) -> DialogOpener {
         // The opener may run after this handler has returned, when its dialog's turn comes. It
         // therefore captures the dialogs object itself and not `c`, and that object must outlive
         // the opener.
         return [&dialogs = c.dialogs](DialogDone done) {
           dialogs.pick_folder("Open Folder", std::move(done));
         };
       }),
       Need::desktop},
      {"dialog.saveFile",
       {{"options", S::save_options}},
       S::path_or_null,
       DialogCall([](CallScope& c, const Args& a) -> DialogOpener {
         // save_options runs while the opener is being built, so bad options throw from the call
         // itself. The opener owns the parsed result and needs neither `a` nor `c` later.
         return [&dialogs = c.dialogs, options = save_options(a)](DialogDone done) {
           dialogs.save_file(options, std::move(done));
         };
       }),
       Need::desktop},
      {"shell.openUrl",
       {{"url", S::text}},
       S::none,
       ImmediateCall([](CallScope& c, const Args& a) -> Json {
         const std::string url = a.text("url");
         // The scheme is checked on the text as given, and a refused one never reaches open_url. A
         // failure of the system's handler ends in the same error, which quotes the URL before
         // encoding.
         if (!is_external_url(url) || !c.dialogs.open_url(encode_url(url)))
           throw CommandError("refused to open url: " + url);
         return nullptr;
       }),
       Need::desktop},
      {"shell.revealPath",
       {{"path", S::path}},
       S::none,
       ImmediateCall([](CallScope& c, const Args& a) {
         const std::string path = a.path("path");
         return none([&] { c.dialogs.reveal_path(path); });
       }),
       Need::desktop},
      {"clipboard.writeText",
       {{"text", S::text}},
       S::none,
       ImmediateCall([](CallScope& c, const Args& a) {
         const std::string text = a.string("text");
         return none([&] { c.dialogs.write_clipboard(text); });
       }),
       Need::desktop},
      {"app.launchTarget", {}, S::launch_target, ImmediateCall([](CallScope& c, const Args&) {
         return c.launch_target;
       })},
      // Where the page runs: the window, or a browser's tab (`orvo serve`), and whether the
      // system's dialogs can be shown (not without a display).
      {"app.host", {}, S::host, ImmediateCall([](CallScope& c, const Args&) { return c.host; })},
      {"console.log",
       {{"level", S::text}, {"text", S::text}},
       S::none,
       ImmediateCall([](CallScope&, const Args& a) -> Json {
         std::cerr << "page " << a.string("level") << ": " << a.string("text") << std::endl;
         return nullptr;
       })},
  };
  return calls;
}

// Returns a pointer into the static table, so it stays valid for later use and must not be freed;
// an unknown name gives null.
const PageCallSpec* find_page_call(const std::string& name) {
  for (const PageCallSpec& spec : page_calls())
    if (name == spec.name) return &spec;
  return nullptr;
}

// Maps a host kind to its name and the needs it cannot meet. Both browser kinds are named
// "browser"; they differ only in what they lack. A new HostKind needs a row here, or the lookup
// throws.
const HostProfile& host_profile(HostKind kind) {
  static const HostProfile profiles[] = {
      {HostKind::window, "window", {}},
      {HostKind::browser, "browser", {Need::placement}},
      {HostKind::headless_browser, "browser", {Need::placement, Need::desktop}},
  };
  for (const HostProfile& profile : profiles)
    if (profile.kind == kind) return profile;
  throw std::logic_error("a host without a profile");
}

Json host_json(HostKind kind) {
  const HostProfile& profile = host_profile(kind);
  Json host = Json::object();
  host["kind"] = profile.name;
  // Derived from the same list that refusal() reads, so the two agree: true for the window and the
  // ordinary browser, false for the headless one, where dialog calls are refused.
  host["nativeDialogs"] =
      std::find(profile.lacks.begin(), profile.lacks.end(), Need::desktop) == profile.lacks.end();
  return host;
}

// Gives the reason a host cannot serve a call, or nothing when it can. For example,
// window.outerSize is refused in both browser kinds, dialog.pickFolder only in the headless one,
// and the window's empty list refuses nothing.
std::optional<std::string> refusal(HostKind host, const PageCallSpec& call) {
  const std::vector<Need>& lacks = host_profile(host).lacks;
  if (std::find(lacks.begin(), lacks.end(), call.needs) == lacks.end()) return std::nullopt;
  switch (call.needs) {
    case Need::placement:
      return std::string("not available in the browser: it sizes and places its own window");
    case Need::desktop:
      return std::string("not available without a display");
    // No profile lists this need as lacking, so such a call has already returned above; the case
    // keeps the switch complete.
    case Need::nothing:
      break;
  }
  return std::nullopt;
}

// Pairs each event name with the shape of its payload. A close request carries null, and a
// file-system change carries a list of objects with a path and a kind.
const std::vector<EventSpec>& page_events() {
  static const std::vector<EventSpec> events = {
      {event::moved, Shape::position},       {event::resized, Shape::size},
      {event::maximized, Shape::boolean},    {event::focus, Shape::boolean},
      {event::close_requested, Shape::none}, {"workspace:fs-change", Shape::fs_changes},
  };
  return events;
}

// Tests a value's structure against a declared shape. Objects may carry extra keys, and lists may
// be empty.
bool shape_matches(Shape shape, const Json& v) {
  switch (shape) {
    case Shape::none:
      return v.is_null();
    case Shape::boolean:
      return v.is_boolean();
    case Shape::integer:
      return is_integer(v);
    case Shape::number:
      // NaN and infinity have no form in JSON and would be written as null, so they do not count
      // as numbers here.
      return v.is_number() && std::isfinite(v.get<double>());
    case Shape::text:
    // A path is checked only for being text; nothing here looks at its form or whether it exists.
    case Shape::path:
      return v.is_string();
    case Shape::size:
      return is_size(v);
    case Shape::position:
      return is_position(v);
    case Shape::monitors:
      if (!v.is_array()) return false;
      for (const Json& m : v)
        if (!has(m, "name", is_text) || !has(m, "position", is_position) ||
            !has(m, "size", is_size) || !has(m, "scaleFactor", is_number))
          return false;
      return true;
    case Shape::path_or_null:
      return v.is_null() || v.is_string();
    case Shape::launch_target:
      // `file` must be present even when there is none: {folder, file: null} matches, while an
      // object with only a folder does not.
      return v.is_null() || (has(v, "folder", is_text) && v.contains("file") &&
                             (v["file"].is_null() || v["file"].is_string()));
    case Shape::host:
      return has(v, "kind", is_text) && v.contains("nativeDialogs") &&
             v["nativeDialogs"].is_boolean();
    case Shape::save_options:
      // Only the outer type is tested; save_options() checks the fields when the call runs.
      return v.is_object();
    case Shape::fs_changes:
      if (!v.is_array()) return false;
      for (const Json& change : v)
        if (!has(change, "path", is_text) || !has(change, "kind", is_text)) return false;
      return true;
  }
  // Reached only by a value outside the cases above, as each of them returns.
  return false;
}

}  // namespace orvo::shell
