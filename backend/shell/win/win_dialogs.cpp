// The system's folder picker and save dialog, links and folders handed to the shell, and the
// clipboard. A dialog's Show runs the system's modal loop, in which the window keeps painting
// and the shell's posted answers and events keep arriving.
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "commands/command.h"
#include "shell/win/win_host.h"
#include "support/os_error.h"
#include "support/wide_text.h"

namespace orvo::shell {
namespace {

// A COM pointer released at the end of its scope.
template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** out() { return &p; }
};

// A path for the shell's namespace: backslashes, and no "\\?\" prefix, which it does not parse.
std::wstring shell_path(const std::string& path) {
  std::wstring native = wide(path);
  std::replace(native.begin(), native.end(), L'/', L'\\');
  return native;
}

std::string forward_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

[[noreturn]] void fail(const char* what, HRESULT hr) {
  throw CommandError(std::string(what) + ": " + os_error_text(static_cast<int>(hr)));
}

// The file-system path of the dialog's result, or nothing when it was cancelled; a dialog
// that failed is an error, never a cancel.
std::optional<std::string> result_path(IFileDialog* dialog, HRESULT shown) {
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(shown)) fail("the dialog failed", shown);
  Com<IShellItem> item;
  if (const HRESULT hr = dialog->GetResult(item.out()); FAILED(hr))
    fail("the dialog gave no choice", hr);
  PWSTR path = nullptr;
  if (const HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path); FAILED(hr))
    fail("the chosen item is not in the file system", hr);
  std::string result = forward_slashes(narrow(path));
  CoTaskMemFree(path);
  return result;
}

}  // namespace

void Win32Dialogs::pick_folder(const std::string& title, DialogDone done) {
  Com<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.out()));
  if (FAILED(hr)) fail("cannot open the folder dialog", hr);
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(wide(title).c_str());
  done(result_path(dialog.p, dialog->Show(owner_)));
}

void Win32Dialogs::save_file(const SaveDialogOptions& options, DialogDone done) {
  Com<IFileSaveDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.out()));
  if (FAILED(hr)) fail("cannot open the save dialog", hr);
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  dialog->SetOptions(flags | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(wide(options.title).c_str());
  // Filters: "PNG image" -> "*.png;*.PNG"; the first one's extension is added to a name
  // typed without one.
  std::vector<std::wstring> names, patterns;
  for (const SaveDialogOptions::Filter& filter : options.filters) {
    std::wstring pattern;
    for (const std::string& ext : filter.extensions)
      pattern += (pattern.empty() ? L"*." : L";*.") + wide(ext);
    names.push_back(wide(filter.name));
    patterns.push_back(pattern.empty() ? L"*.*" : pattern);
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  for (size_t i = 0; i < names.size(); ++i)
    specs.push_back({names[i].c_str(), patterns[i].c_str()});
  if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  if (!options.filters.empty() && !options.filters[0].extensions.empty())
    dialog->SetDefaultExtension(wide(options.filters[0].extensions[0]).c_str());
  const std::string& path = options.default_path;
  const size_t slash = path.find_last_of("/\\");
  dialog->SetFileName(wide(slash == std::string::npos ? path : path.substr(slash + 1)).c_str());
  if (slash != std::string::npos) {
    Com<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(shell_path(path.substr(0, slash)).c_str(), nullptr,
                                              IID_PPV_ARGS(folder.out()))))
      dialog->SetFolder(folder.p);
  }
  done(result_path(dialog.p, dialog->Show(owner_)));
}

bool Win32Dialogs::open_url(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner_, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

void Win32Dialogs::reveal_path(const std::string& path) {
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(shell_path(path).c_str());
  if (!item)
    throw CommandError("cannot reveal path: " + os_error_text(static_cast<int>(GetLastError())));
  const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  ILFree(item);
  if (FAILED(hr)) throw CommandError("cannot reveal path: " + os_error_text(static_cast<int>(hr)));
}

void Win32Dialogs::write_clipboard(const std::string& text) {
  const std::wstring w = wide(text);
  if (!OpenClipboard(owner_))
    throw CommandError("cannot open the clipboard: " +
                       os_error_text(static_cast<int>(GetLastError())));
  EmptyClipboard();
  const size_t bytes = (w.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool ok = false;
  if (memory) {
    std::memcpy(GlobalLock(memory), w.c_str(), bytes);
    GlobalUnlock(memory);
    ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!ok) GlobalFree(memory);
  }
  const DWORD error = GetLastError();
  CloseClipboard();
  if (!ok)
    throw CommandError("cannot write the clipboard: " + os_error_text(static_cast<int>(error)));
}

}  // namespace orvo::shell
