/*
 * Walks the variable-length entries of a filled change buffer into UTF-8 records, then turns a
 * batch of them into raw changes below the root. Decoding keeps no state, but the translator
 * carries its cookie counter and one open rename from batch to batch, so the batches of a folder
 * must reach the same translator in order.
 */
#include "watcher/notify_records_win.h"

#include <string_view>

#include "fs/folder_scan.h"
#include "support/wide_text.h"

namespace orvo {
namespace {

std::string_view leaf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Empty for a name directly below the root: "a/x.txt" gives "a", "x.txt" gives "".
std::string_view folder(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

}  // namespace

std::vector<NotifyRecord> decode_notify_buffer(const char* buffer, DWORD bytes) {
  std::vector<NotifyRecord> records;
  for (DWORD offset = 0; offset < bytes;) {
    const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + offset);
    // FileNameLength counts bytes and the name has no terminating null, so the length must be
    // converted to characters.
    std::string name =
        narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    records.push_back({info->Action, std::move(name)});
    // The last entry has offset 0; without this break the loop would decode it forever.
    if (info->NextEntryOffset == 0) break;
    offset += info->NextEntryOffset;
  }
  return records;
}

std::uint32_t RecordTranslator::new_cookie() {
  const std::uint32_t cookie = next_cookie_++;
  // After 4294967295 the counter wraps to 0, which means "no open rename", so 0 is skipped.
  if (next_cookie_ == 0) next_cookie_ = 1;
  return cookie;
}

std::vector<RawChange> RecordTranslator::translate(const std::string& root,
                                                   const std::vector<NotifyRecord>& records) {
  std::vector<RawChange> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const NotifyRecord& record = records[i];
    std::string path = join_path(root, record.name);
    // Taken and cleared for each record, so an old name pairs only with the record right after it.
    const std::uint32_t open = open_rename_;
    open_rename_ = 0;
    switch (record.action) {
      case FILE_ACTION_ADDED:
        out.push_back({RawChange::Kind::Create, std::move(path)});
        break;
      case FILE_ACTION_MODIFIED:
        out.push_back({RawChange::Kind::Modify, std::move(path)});
        break;
      case FILE_ACTION_REMOVED: {
        // REMOVED "a/x.txt" then ADDED "b/x.txt" is a move; ADDED "a/x.txt" instead stays a remove
        // and a create. A REMOVED that ends the batch is a plain remove.
        const bool moved = i + 1 < records.size() && records[i + 1].action == FILE_ACTION_ADDED &&
                           leaf(records[i + 1].name) == leaf(record.name) &&
                           folder(records[i + 1].name) != folder(record.name);
        if (!moved) {
          out.push_back({RawChange::Kind::Remove, std::move(path)});
          break;
        }
        const std::uint32_t cookie = new_cookie();
        out.push_back({RawChange::Kind::RenameFrom, std::move(path), cookie});
        // Advancing i consumes the ADDED record, which would otherwise also be reported as a
        // create.
        out.push_back({RawChange::Kind::RenameTo, join_path(root, records[++i].name), cookie});
        break;
      }
      case FILE_ACTION_RENAMED_OLD_NAME:
        open_rename_ = new_cookie();
        out.push_back({RawChange::Kind::RenameFrom, std::move(path), open_rename_});
        break;
      case FILE_ACTION_RENAMED_NEW_NAME:
        // Without an old name just before it, something moved in from outside the tree.
        if (open == 0) {
          out.push_back({RawChange::Kind::Create, std::move(path)});
        } else {
          out.push_back({RawChange::Kind::RenameTo, std::move(path), open});
        }
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace orvo
