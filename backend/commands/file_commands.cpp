/*
 * Binds the names of the file commands to handlers that read typed arguments, call the file-system
 * functions and shape the result as JSON. Most handlers return a JSON value, and those with
 * nothing to report return null. The folder scan writes its JSON text itself through a recursive
 * helper. Handlers keep no state between calls, and arguments are read before the disk is touched,
 * so a refused argument leaves the files as they were.
 */
#include "commands/file_commands.h"

#include "cli/diagram_export.h"
#include "commands/args.h"
#include "fs/file_ops.h"
#include "fs/folder_scan.h"
#include "support/json.h"

namespace orvo {
namespace {

// Appends the entry and everything below it as JSON text.
void append_tree_entry(std::string& out, const TreeEntry& e) {
  // A folder carries children and a file carries absolute_path, so a reader has to look at kind
  // first. An empty folder still gets "children":[]. The recursion goes as deep as the folders are
  // nested.
  const bool folder = e.kind == TreeEntry::Kind::Directory;
  out += folder ? "{\"kind\":\"directory\",\"name\":" : "{\"kind\":\"file\",\"name\":";
  append_json_string(out, e.name);
  out += ",\"relative_path\":";
  append_json_string(out, e.relative_path);
  if (folder) {
    out += ",\"children\":[";
    for (std::size_t i = 0; i < e.children.size(); ++i) {
      // The comma goes before each child except the first, since JSON allows none after the last.
      if (i) out += ',';
      append_tree_entry(out, e.children[i]);
    }
    out += "]}";
  } else {
    out += ",\"absolute_path\":";
    append_json_string(out, e.absolute_path);
    out += '}';
  }
}

// A workspace tree can hold tens of thousands of entries: written as text directly.
std::string folder_scan_text(const Json& args, CommandContext&) {
  const std::string path = Args(args, "folder_scan").path("path");
  const FolderScanResult result = folder_scan(path);
  std::string out = "{\"root\":";
  append_json_string(out, result.root);
  out += ",\"tree\":";
  append_tree_entry(out, result.tree);
  out += result.truncated ? ",\"truncated\":true}" : ",\"truncated\":false}";
  return out;
}

}  // namespace

// Names must match the rule table in command_lanes.cpp exactly, or lane_rule treats the command as
// a file-lane read. folder_scan leaves run null and fills run_text instead.
std::vector<CommandSpec> file_commands() {
  return {
      {"folder_scan", nullptr, folder_scan_text},
      {"file_read",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "file_read");
         FileContent file = file_read(args.path("path"));
         Json result = Json::object();
         result["content"] = std::move(file.content);
         result["mtime_ms"] = file.mtime_ms;
         return result;
       }},
      {"file_write",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "file_write");
         const std::string path = args.path("path");
         // Read before the write begins, so missing or mistyped content is refused with the target
         // untouched.
         const std::string content = args.string("content");
         return file_write(path, content);
       }},
      {"file_stat",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "file_stat");
         const auto mtime = file_stat(args.path("path"));
         // When file_stat yields no time the caller gets JSON null, not an error.
         return mtime ? Json(*mtime) : Json(nullptr);
       }},
      {"file_create",
       [](const Json& json, CommandContext&) -> Json {
         file_create(Args(json, "file_create").path("path"));
         return nullptr;
       }},
      {"folder_create",
       [](const Json& json, CommandContext&) -> Json {
         folder_create(Args(json, "folder_create").path("path"));
         return nullptr;
       }},
      {"path_delete",
       [](const Json& json, CommandContext&) -> Json {
         path_delete(Args(json, "path_delete").path("path"));
         return nullptr;
       }},
      {"path_rename",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "path_rename");
         const std::string from = args.path("from");
         // Both ends are checked before anything moves.
         const std::string to = args.path("to");
         path_rename(from, to);
         return nullptr;
       }},
      {"file_write_binary",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "file_write_binary");
         const std::string path = args.path("path");
         // The whole array is converted first, so one element outside 0..255 refuses the command
         // before any byte is written.
         const std::vector<std::uint8_t> data = args.bytes("data");
         file_write_binary(path, data);
         return nullptr;
       }},
      {"diagram_export",
       [](const Json& json, CommandContext&) -> Json {
         const Args args(json, "diagram_export");
         const std::string path = args.path("path");
         const std::string source = args.string("source");
         const auto format = pictureFormatFromWord(args.string("format"));
         // An unknown word comes back empty and is refused here, before the costly drawing starts.
         if (!format) throw args.invalid("format", "expected one of svg, png, pdf");
         const auto background = palette::backgroundFromWord(args.string("background"));
         if (!background)
           throw args.invalid("background", "expected one of theme, white, transparent");
         Picture picture;
         // Only the drawing is wrapped: its exception becomes a CommandError with the same text,
         // while errors from writing the file pass through unchanged. The picture is complete in
         // memory before the write, so a failed drawing leaves an existing target alone.
         try {
           picture = drawPicture(source, *format, *background);
         } catch (const std::exception& e) {
           throw CommandError(e.what());
         }
         file_write_binary(path,
                           std::vector<std::uint8_t>(picture.bytes.begin(), picture.bytes.end()));
         return nullptr;
       }},
  };
}

}  // namespace orvo
