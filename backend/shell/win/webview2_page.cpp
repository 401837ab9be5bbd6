// The page in WebView2. The loader (WebView2Loader.dll) is loaded with LoadLibrary, so a
// machine without it, or without the WebView2 runtime, gets a clear message instead of a
// program that does not start. The UI comes from the executable's resources under a virtual
// host; the profile lives in config\WebView2; the bridge is postMessage with message ids.
// When a process of the web view dies the page recovers once (page_recovery.h); files dropped
// on the window never reach the web view, which would navigate to them.
#include <shlwapi.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

#include "WebView2.h"
#include "shell/page_protocol.h"
#include "shell/serve/wire.h"
#include "shell/win/page_recovery.h"
#include "shell/win/win_host.h"
#include "support/files.h"
#include "support/os_error.h"
#include "support/wide_text.h"

namespace orvo::shell {
namespace {

// The page's origin: a name that never resolves, answered from the resources.
constexpr wchar_t kOrigin[] = L"https://orvo.localhost/";
// The slash that ends kOrigin closes the host name, so the prefix test on navigations does not
// accept a longer host such as orvo.localhost.example. serve_resource counts on it too. An entry
// address outside kOrigin would be cancelled by the page's own navigation handler.
constexpr wchar_t kEntry[] = L"https://orvo.localhost/index.html";

// A COM callback object around a function, for WebView2's completion and event handlers.
template <typename Interface, typename... Args>
class Handler final : public Interface {
 public:
  // The id is kept as a reference, so it must outlive the handler; the IID_ constants passed here
  // do.
  Handler(const IID& iid, std::function<HRESULT(Args...)> run) : iid_(iid), run_(std::move(run)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == iid_) {
      *out = static_cast<Interface*>(this);
      // By COM's rule the pointer handed out carries its own reference, which the caller releases.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is a plain integer, not an atomic one: a handler has to stay on the thread of its
  // web view, where WebView2 calls it.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs_ cannot be read once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return run_(args...); }

 private:
  const IID& iid_;
  std::function<HRESULT(Args...)> run_;
  // Starts at one for the creator; NewHandler's destructor gives that reference up.
  ULONG refs_ = 1;
};

// A new handler, released at the end of the full expression that passes it on: WebView2
// keeps its own reference for as long as it needs one.
template <typename Interface>
class NewHandler {
 public:
  explicit NewHandler(Interface* handler) : handler_(handler) {}
  // A copy would release the same reference twice. handler() can still return one by value, since
  // the result is built directly in the caller's expression.
  NewHandler(const NewHandler&) = delete;
  NewHandler& operator=(const NewHandler&) = delete;
  ~NewHandler() { handler_->Release(); }
  operator Interface*() const { return handler_; }

 private:
  Interface* handler_;
};

// type_identity_t keeps the compiler from deducing Args from `run`, which would fail for a lambda.
// The caller names the interface and the argument types, and the lambda then converts to the
// std::function.
template <typename Interface, typename... Args>
NewHandler<Interface> handler(const IID& iid,
                              std::type_identity_t<std::function<HRESULT(Args...)>> run) {
  return NewHandler<Interface>(new Handler<Interface, Args...>(iid, std::move(run)));
}

// Takes ownership of a string that WebView2 allocated: the text is copied as narrow text and the
// original freed. Null gives an empty string, and CoTaskMemFree accepts null.
std::string take_string(LPWSTR text) {
  std::string result = text ? narrow(text) : "";
  CoTaskMemFree(text);
  return result;
}

// Chooses the type by the end of the path, case-sensitively: for "/app.js" the last three
// characters are compared with ".js". The path must already be without its query, or "/app.js?v=1"
// would get the fallback type. No extension in the table is the ending of another, so their order
// does not matter.
const wchar_t* mime_type(const std::string& path) {
  static const std::pair<const char*, const wchar_t*> types[] = {
      {".html", L"text/html; charset=utf-8"},
      {".js", L"text/javascript; charset=utf-8"},
      {".css", L"text/css; charset=utf-8"},
      {".svg", L"image/svg+xml"},
      {".png", L"image/png"},
      {".json", L"application/json"},
      {".wasm", L"application/wasm"},
      {".woff2", L"font/woff2"},
      {".woff", L"font/woff"},
      {".ttf", L"font/ttf"},
      {".ico", L"image/x-icon"},
  };
  for (const auto& [ext, type] : types) {
    const std::string e = ext;
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
      return type;
  }
  return L"application/octet-stream";
}

using CreateEnvironment =
    HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

constexpr wchar_t kLoader[] = L"WebView2Loader.dll";

// Microsoft's loader: a copy beside the executable where there is one, else the copy orvo.exe
// carries, written into the profile's folder (once, and again when it differs). Loaded by its
// full path only: never from the current folder or the search path.
HMODULE load_loader(const std::wstring& user_data, std::string& why) {
  std::wstring exe(32768, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
  // Cutting just after the last backslash keeps it: "C:\orvo\orvo.exe" gives "C:\orvo\", to which
  // the loader's name is added.
  const std::wstring beside = exe.substr(0, exe.find_last_of(L'\\') + 1) + kLoader;
  std::wstring path = beside;
  // Only the presence of the file is tested. When a copy beside the executable exists but does not
  // load, the carried one is not tried and `why` names the first.
  if (GetFileAttributesW(beside.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::optional<std::string> carried = loader_resource();
    if (!carried) {
      why = "WebView2Loader.dll was not found beside orvo.exe";
      return nullptr;
    }
    path = user_data + L"\\" + kLoader;
    try {
      // The result is not looked at because the folder usually exists already. Only the last
      // folder of the path is created, so its parent must be there.
      CreateDirectoryW(user_data.c_str(), nullptr);
      const std::string copy = narrow(path);
      if (!path_exists(copy) || read_file(copy) != *carried)
        write_atomically(copy, "dll.tmp", *carried);
    } catch (const std::exception& e) {
      why = std::string("WebView2Loader.dll cannot be written: ") + e.what();
      return nullptr;
    }
  }
  // With this flag and a full path, the DLLs that the loader itself needs are searched for from
  // the loader's folder instead of the executable's.
  const HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader)
    why = narrow(path) + " cannot be loaded (" + os_error_text(static_cast<int>(GetLastError())) +
          ")";
  return loader;
}

// Reduces WebView2's kinds to the four that PageRecovery tells apart. A kind without a case here,
// including one a newer runtime may add, counts as a helper's exit and so starts no recovery.
ViewFailure view_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return ViewFailure::browser_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return ViewFailure::page_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return ViewFailure::page_unresponsive;
    default:
      return ViewFailure::helper_exited;
  }
}

using Created = std::function<void(ICoreWebView2Environment*, ICoreWebView2Controller*)>;

// Starts the browser with its profile in `user_data` and a web view in `window`: `created`
// with both, or `failed` with the reason (on the window's thread, later or at once).
void create_view(CreateEnvironment create, HWND window, const std::wstring& user_data,
                 Created created, std::function<void(HRESULT)> failed) {
  // Two asynchronous steps, one inside the other: the environment (browser and profile) first,
  // then the controller (the view in the window). The handlers hold copies of `created` and
  // `failed` because create_view has usually returned by the time they run. The null arguments
  // select the installed runtime and the default options.
  const HRESULT hr =
      create(nullptr, user_data.c_str(), nullptr,
             handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                     ICoreWebView2Environment*>(
                 IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                 [window, created, failed](HRESULT result, ICoreWebView2Environment* environment) {
                   if (FAILED(result) || !environment) {
                     failed(result);
                     return S_OK;
                   }
                   // The environment is only lent for the length of this callback, but the inner
                   // handler needs it later. This reference bridges the gap and is released after
                   // `created` has run, so `created` must add its own to keep the object, as
                   // attach does.
                   environment->AddRef();
                   environment->CreateCoreWebView2Controller(
                       window, handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                       HRESULT, ICoreWebView2Controller*>(
                                   IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                   [created, failed, environment](
                                       HRESULT result, ICoreWebView2Controller* controller) {
                                     if (FAILED(result) || !controller)
                                       failed(result);
                                     else
                                       created(environment, controller);
                                     environment->Release();
                                     return S_OK;
                                   }));
                   return S_OK;
                 }));
  if (FAILED(hr)) failed(hr);
}

}  // namespace

// Connects one window's web view with the core. A message from the page goes through receive to
// the core under an id of our own; answer finds the page's id again and posts the result back. The
// three COM pointers are owned references, replaced together when the browser starts again, while
// the page object and its recovery state stay. The window and the core are held by reference and
// must outlive it.
class WebView2Page : public PageHost {
 public:
  WebView2Page(Win32Window& window, ShellCore& core, CreateEnvironment create,
               std::wstring user_data, std::function<void(const WebView2Failure&)> failed)
      : window_(window),
        core_(core),
        create_(create),
        user_data_(std::move(user_data)),
        failed_(std::move(failed)) {}

  // Runs for the first view and again after each restart. It overwrites the three pointers without
  // releasing them, so they must be null on entry, as restart leaves them. The two arguments are
  // lent and need AddRef; get_CoreWebView2 returns a reference that is already ours.
  void attach(ICoreWebView2Environment* environment, ICoreWebView2Controller* controller) {
    environment_ = environment;
    environment_->AddRef();
    controller_ = controller;
    controller_->AddRef();
    controller_->get_CoreWebView2(&view_);
    configure();
  }

  void answer(CallId id, const Answer& answer) override {
    const auto found = callers_.find(id);
    // An id is answered once. One that was answered before, or belonged to the page before a
    // restart, is dropped here, which also keeps a late answer away from view_ while it is null.
    if (found == callers_.end()) return;
    std::string text = "{\"id\":" + found->second.dump() + ",";
    callers_.erase(found);
    // A successful answer's text is inserted as it is and must already be JSON; an error is plain
    // text and gets quoted. For the page's id 7 and the text [1,2] the message is
    // {"id":7,"ok":[1,2]}.
    text += answer.ok ? "\"ok\":" + answer.text : "\"error\":" + json_text(answer.text);
    text += "}";
    view_->PostWebMessageAsJson(wide(text).c_str());
  }

  void deliver_events(const std::string& batch) override {
    view_->PostWebMessageAsJson(wide("{\"events\":" + batch + "}").c_str());
  }

 private:
  // Sets up a new view completely before its first navigation, which is why Navigate comes last:
  // the bridge script, the resource filter and the handlers must be in place when the entry page
  // loads. Settings and handlers belong to the view, so a restarted one needs all of this again.
  void configure() {
    ICoreWebView2Settings* settings = nullptr;
    view_->get_Settings(&settings);
    settings->put_AreDefaultContextMenusEnabled(FALSE);  // the page has its own menus
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    // The variable's presence is enough: ORVO_DEVTOOLS=0 turns the tools on as well.
    settings->put_AreDevToolsEnabled(std::getenv("ORVO_DEVTOOLS") != nullptr);
    // The numbered interfaces came with later runtimes. On a runtime without one, QueryInterface
    // fails and only that setting is left out; the page still starts.
    ICoreWebView2Settings3* settings3 = nullptr;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3,
                                           reinterpret_cast<void**>(&settings3)))) {
      // No reload, find bar or zoom keys of a browser: the keys are the page's.
      settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      settings3->Release();
    }
    settings->Release();
    ICoreWebView2Controller2* controller2 = nullptr;
    if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                              reinterpret_cast<void**>(&controller2)))) {
      // The order is alpha, red, green, blue: an opaque light grey, seen until the page has
      // painted itself.
      controller2->put_DefaultBackgroundColor({255, 221, 221, 221});
      controller2->Release();
    }
    // A file dropped on the window would replace the page; drops inside the page are its own.
    ICoreWebView2Controller4* controller4 = nullptr;
    if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller4,
                                              reinterpret_cast<void**>(&controller4)))) {
      controller4->put_AllowExternalDrop(FALSE);
      controller4->Release();
    }
    controller_->put_Bounds(window_.content_bounds());
    // The first bounds are set directly above; this follows later changes. Between a restart's
    // release of the old controller and the arrival of the new one controller_ is null, and a
    // resize is skipped; configure then reads the current bounds.
    window_.on_content_resized([this](RECT bounds) {
      if (controller_) controller_->put_Bounds(bounds);
    });

    // Runs in each new document before the page's own scripts, so they find the bridge already
    // there, after a reload too.
    view_->AddScriptToExecuteOnDocumentCreated(wide(bridge_resource()).c_str(), nullptr);
    EventRegistrationToken token;
    // WebResourceRequested is raised only for addresses that match a filter. Without this one the
    // requests would go to the network, where the host does not exist.
    view_->AddWebResourceRequestedFilter((std::wstring(kOrigin) + L"*").c_str(),
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view_->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2WebResourceRequestedEventArgs*>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              serve_resource(args);
              return S_OK;
            }),
        &token);
    view_->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                ICoreWebView2WebMessageReceivedEventArgs*>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              LPWSTR json = nullptr;
              args->get_WebMessageAsJson(&json);
              receive(take_string(json));
              return S_OK;
            }),
        &token);
    // The page stays on its origin; links go to the system.
    view_->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                ICoreWebView2NavigationStartingEventArgs*>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              const std::string target = take_string(uri);
              // rfind from position 0 tests for a prefix. Navigations within the origin, reloads
              // included, go ahead once the core knows that a page is loading.
              if (target.rfind(narrow(kOrigin), 0) == 0) {
                core_.page_loading();
                return S_OK;
              }
              BOOL user = FALSE;
              args->get_IsUserInitiated(&user);
              // Only a navigation the user began may open the system's browser; one started by a
              // script is just cancelled.
              if (user && is_external_url(target))
                Win32Dialogs(window_.hwnd()).open_url(encode_url(target));
              args->put_Cancel(TRUE);
              return S_OK;
            }),
        &token);
    view_->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2NewWindowRequestedEventArgs*>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              const std::string target = take_string(uri);
              if (is_external_url(target))
                Win32Dialogs(window_.hwnd()).open_url(encode_url(target));
              // Marked as handled in both cases, so WebView2 opens no window of its own, even for
              // an address that is not passed on.
              args->put_Handled(TRUE);
              return S_OK;
            }),
        &token);
    view_->add_NavigationCompleted(
        handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                ICoreWebView2NavigationCompletedEventArgs*>(
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
              // Starts the minute that PageRecovery waits for. After one recovery, a failure 59
              // seconds from here gives up, while one at 60 seconds recovers again.
              recovery_.loaded(PageRecovery::Clock::now());
              core_.page_loaded();
              return S_OK;
            }),
        &token);
    view_->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                     ICoreWebView2ProcessFailedEventArgs*>(
                                 IID_ICoreWebView2ProcessFailedEventHandler,
                                 [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                   COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                   args->get_ProcessFailedKind(&kind);
                                   recover(view_failure(kind));
                                   return S_OK;
                                 }),
                             &token);
    // The page asks for nothing the system guards (camera, location, clipboard reading).
    view_->add_PermissionRequested(
        handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2PermissionRequestedEventArgs*>(
            IID_ICoreWebView2PermissionRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
              // An explicit refusal also keeps WebView2 from showing its own permission prompt.
              args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
              return S_OK;
            }),
        &token);
    view_->Navigate(kEntry);
  }

  // Answers a request for the origin from the executable's resources, with 404 for a path the
  // index does not have. ui_resource looks up entries of kind "ui" only, so the bridge script and
  // the loader cannot be fetched this way.
  void serve_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    args->get_Request(&request);
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    request->Release();
    std::string path = take_string(uri).substr(narrow(kOrigin).size() - 1);
    path = path.substr(0, path.find_first_of("?#"));
    if (path == "/") path = "/index.html";
    const std::optional<std::string> body = ui_resource(path);
    // SHCreateMemStream copies the bytes, so `body` may go at the end of this function while
    // WebView2 is still reading the stream.
    IStream* stream = body ? SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()),
                                               static_cast<UINT>(body->size()))
                           : nullptr;
    // The profile outlives the program, so no-cache makes the browser ask again before using a
    // stored file; otherwise a newer orvo could show files of an older one.
    const std::wstring headers =
        std::wstring(L"Content-Type: ") + mime_type(path) + L"\r\nCache-Control: no-cache";
    ICoreWebView2WebResourceResponse* response = nullptr;
    environment_->CreateWebResourceResponse(stream, body ? 200 : 404, body ? L"OK" : L"Not Found",
                                            headers.c_str(), &response);
    args->put_Response(response);
    if (response) response->Release();
    if (stream) stream->Release();
  }

  // Outside the failed view's own callback: the view may be released, the window destroyed.
  void recover(ViewFailure failure) {
    // When only the page's process is gone the view is still usable, and it reloads right here.
    // The two cases that may take the view away are posted to the window instead and run after
    // this callback has returned.
    switch (recovery_.failed(failure, PageRecovery::Clock::now())) {
      case Recovery::none:
        return;
      case Recovery::reload:
        core_.page_loading();
        view_->Reload();
        return;
      case Recovery::restart_browser:
        window_.post([this] { restart(); });
        return;
      case Recovery::give_up:
        window_.post([this] {
          failed_({"it stopped twice, the second time soon after orvo had started it again"});
        });
        return;
    }
  }

  // The browser's process is gone, and with it the environment and the view: both anew.
  void restart() {
    // Leaves the page without a view until create_view reports back: attach then fills the
    // pointers and configures the new view, or failed_ gets the reason. recovery_ is deliberately
    // not reset, so a second failure soon after this one gives up instead of restarting forever.
    core_.page_loading();
    callers_.clear();  // their answers would go to a page that no longer exists
    if (view_) view_->Release();
    if (environment_) environment_->Release();
    view_ = nullptr;
    environment_ = nullptr;
    if (controller_) {
      // Close ends the controller's view in the window; releasing our reference alone need not, as
      // others may still hold one.
      controller_->Close();
      controller_->Release();
      controller_ = nullptr;
    }
    create_view(
        create_, window_.hwnd(), user_data_,
        [this](ICoreWebView2Environment* environment, ICoreWebView2Controller* controller) {
          attach(environment, controller);
        },
        [this](HRESULT hr) {
          failed_({"its browser process stopped and cannot start again (" +
                   os_error_text(static_cast<int>(hr)) + ")"});
        });
  }

  // {id, cmd, args, bytes?} from bridge.js.
  void receive(const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object and so ends in the malformed answer below.
    Json parsed = Json::parse(text, nullptr, false);
    const CallId id = next_id_++;
    // Recorded before the call is checked, because answer needs the entry even to report a
    // malformed call. A call without an id is answered with id null.
    callers_[id] = parsed.is_object() && parsed.contains("id") ? parsed["id"] : Json(nullptr);
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string())
      return answer(id, {false, "malformed call from the page"});
    Json args = parsed.contains("args") ? std::move(parsed["args"]) : Json(nullptr);
    // Bytes travel as base64 text, since the message is JSON. Decoded, they become the binary
    // value "data" in the arguments, replacing one of that name. They are used only when the
    // arguments are an object.
    if (parsed.contains("bytes") && parsed["bytes"].is_string() && args.is_object()) {
      auto bytes = serve::base64_decode(parsed["bytes"].get_ref<const std::string&>());
      if (!bytes) return answer(id, {false, "malformed call from the page"});
      args["data"] = Json::binary(std::move(*bytes));
    }
    core_.receive({id, parsed["cmd"].get<std::string>(), std::move(args)});
  }

  Win32Window& window_;
  ShellCore& core_;
  const CreateEnvironment create_;
  const std::wstring user_data_;
  const std::function<void(const WebView2Failure&)> failed_;
  PageRecovery recovery_;
  ICoreWebView2Environment* environment_ = nullptr;
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* view_ = nullptr;
  std::map<CallId, Json> callers_;  // our id -> the page's id
  // Not reset by a restart, so a late answer to a call of the old page cannot match a call of the
  // new one.
  CallId next_id_ = 1;
};

// Loads the loader, finds its entry function and creates the view; a failure on the way goes to
// `failed`, which may run before this returns. Creation finishes later on the window's thread, so
// the window and the core, captured by reference, must still exist then. The loader stays loaded
// because the page keeps `create` for a restart.
void start_webview2(Win32Window& window, ShellCore& core, const std::wstring& user_data,
                    std::function<void(PageHost&)> ready,
                    std::function<void(const WebView2Failure&)> failed) {
  std::string why;
  const HMODULE loader = load_loader(user_data, why);
  if (!loader) return failed({why});
  // The step through void* avoids the compiler's warning about casting between unlike function
  // types.
  const auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!create)
    return failed({"WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions"});
  create_view(
      create, window.hwnd(), user_data,
      [&window, &core, create, user_data, ready, failed](ICoreWebView2Environment* environment,
                                                         ICoreWebView2Controller* controller) {
        // Lives as long as the window.
        auto* page = new WebView2Page(window, core, create, user_data, failed);
        // Comes before attach, which starts the navigation: the caller has its PageHost before the
        // page can send a first call.
        ready(*page);
        page->attach(environment, controller);
      },
      [failed](HRESULT hr) {
        failed({"the runtime is not installed or cannot start (" +
                os_error_text(static_cast<int>(hr)) + ")"});
      });
}

}  // namespace orvo::shell
