// The main window on Win32. WS_OVERLAPPEDWINDOW keeps what users expect of a window (resize
// borders, snapping, the minimise and maximise animations, the shadow); WM_NCCALCSIZE gives
// the whole window to the page, which draws its own title bar, and WM_NCHITTEST turns the
// edges back into resize borders. Sizes and positions the page sees are physical pixels.
#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <stdexcept>

#include "shell/win/win_host.h"
#include "support/os_error.h"
#include "support/wide_text.h"

namespace orvo::shell {
namespace {

constexpr wchar_t kClassName[] = L"orvo.main";
constexpr int kWidth = 1280, kHeight = 800, kMinWidth = 800, kMinHeight = 500;  // logical px

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

UINT dpi_of(HWND hwnd) { return hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem(); }

// The frame the system would draw around a maximised window outside the monitor.
int frame_thickness(UINT dpi) {
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

RECT work_area_of(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(
      MonitorFromWindow(hwnd, hwnd ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

}  // namespace

Win32Window::Win32Window(WindowEvents& events) : events_(events) {
  // Per-monitor DPI (v2): the window is told of each monitor's scale and the system does not
  // stretch its bitmap. The manifest says the same; this covers a copy run without it.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(instance, L"APPICON");
  // The background until the page paints: RGB(221, 221, 221).
  window_class.hbrBackground = CreateSolidBrush(RGB(221, 221, 221));
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);

  // Centred on the primary monitor's work area, at the system's DPI until it is placed.
  const UINT dpi = GetDpiForSystem();
  const int width = scaled(kWidth, dpi), height = scaled(kHeight, dpi);
  const RECT work = work_area_of(nullptr);
  const int x = work.left + std::max<LONG>(0, (work.right - work.left - width) / 2);
  const int y = work.top + std::max<LONG>(0, (work.bottom - work.top - height) / 2);
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, L"orvo", WS_OVERLAPPEDWINDOW, x, y, width,
                          height, nullptr, nullptr, instance, this);
  if (!hwnd_) throw std::runtime_error("CreateWindowExW failed: " + os_error_text(GetLastError()));
  // The shadow and the snap layouts of a framed window, without the frame.
  const MARGINS shadow{0, 0, 1, 0};
  DwmExtendFrameIntoClientArea(hwnd_, &shadow);
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Win32Window::~Win32Window() {
  if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

void Win32Window::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->handle(message, w, l) : DefWindowProcW(hwnd, message, w, l);
}

int Win32Window::border() const { return frame_thickness(dpi_of(hwnd_)); }

RECT Win32Window::content_bounds() const {
  RECT client;
  GetClientRect(hwnd_, &client);
  // Outside a maximised window the edges stay the window's own, for the resize borders.
  if (!IsZoomed(hwnd_)) {
    const int inset = std::max(1, border() / 2);
    InflateRect(&client, -inset, -inset);
  }
  return client;
}

LRESULT Win32Window::hit_test(LPARAM l) const {
  POINT cursor{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  RECT window;
  GetWindowRect(hwnd_, &window);
  if (IsZoomed(hwnd_)) return HTCLIENT;
  const int b = border();
  const bool left = cursor.x < window.left + b, right = cursor.x >= window.right - b;
  const bool top = cursor.y < window.top + b, bottom = cursor.y >= window.bottom - b;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT Win32Window::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case PostedTasks::kMessage:
      tasks_.run();
      return 0;
    case WM_NCCALCSIZE:
      if (w) {
        // The whole window is client area. A maximised window fills the work area exactly
        // (WM_GETMINMAXINFO); should the system still place its frame outside the monitor,
        // the content keeps to the work area.
        auto& proposed = reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0];
        if (IsZoomed(hwnd_)) {
          const RECT work = work_area_of(hwnd_);
          IntersectRect(&proposed, &proposed, &work);
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      return hit_test(l);
    case WM_GETMINMAXINFO: {
      auto& info = *reinterpret_cast<MINMAXINFO*>(l);
      const UINT dpi = dpi_of(hwnd_);
      info.ptMinTrackSize = {scaled(kMinWidth, dpi), scaled(kMinHeight, dpi)};
      // Maximised: the work area of the window's monitor, so nothing hangs over the monitor's
      // edge or under the taskbar (the position is relative to the monitor).
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
      const RECT& work = monitor.rcWork;
      info.ptMaxPosition = {work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
      info.ptMaxSize = {work.right - work.left, work.bottom - work.top};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<RECT*>(l);
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MOVE:
      events_.window_moved(outer_position());
      return 0;
    case WM_SIZE: {
      if (content_resized_) content_resized_(content_bounds());
      const bool maximized = w == SIZE_MAXIMIZED;
      if (w != SIZE_MINIMIZED) {
        events_.window_resized(outer_size());
        if (maximized != was_maximized_) events_.window_maximized(maximized);
        was_maximized_ = maximized;
      }
      return 0;
    }
    case WM_ACTIVATE:
      events_.window_focused(LOWORD(w) != WA_INACTIVE);
      break;
    case WM_CLOSE:
      // The page saves first and destroys the window itself; without a page it closes now.
      if (!events_.window_close_requested()) DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd_, message, w, l);
}

void Win32Window::post(std::function<void()> task) { tasks_.post(hwnd_, std::move(task)); }

void Win32Window::show() {
  if (IsWindowVisible(hwnd_)) {
    SetForegroundWindow(hwnd_);
    return;
  }
  ShowWindow(hwnd_, maximize_on_show_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  maximize_on_show_ = false;
  SetForegroundWindow(hwnd_);
}

void Win32Window::destroy() { DestroyWindow(hwnd_); }
void Win32Window::close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }
void Win32Window::minimize() { ShowWindow(hwnd_, SW_MINIMIZE); }

// A hidden window is maximised when it is shown (ShowWindow would show it now).
void Win32Window::maximize() {
  if (!IsWindowVisible(hwnd_))
    maximize_on_show_ = true;
  else
    ShowWindow(hwnd_, SW_MAXIMIZE);
}

void Win32Window::unmaximize() {
  if (!IsWindowVisible(hwnd_))
    maximize_on_show_ = false;
  else if (IsZoomed(hwnd_))
    ShowWindow(hwnd_, SW_RESTORE);
}

bool Win32Window::is_maximized() {
  return IsWindowVisible(hwnd_) ? IsZoomed(hwnd_) != 0 : maximize_on_show_;
}

bool Win32Window::is_visible() { return IsWindowVisible(hwnd_) != 0; }

void Win32Window::set_size(Size size) {
  SetWindowPos(hwnd_, nullptr, 0, 0, std::max(1, size.width), std::max(1, size.height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::set_position(Point position) {
  SetWindowPos(hwnd_, nullptr, position.x, position.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Size Win32Window::outer_size() {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

Point Win32Window::outer_position() {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return {r.left, r.top};
}

double Win32Window::scale_factor() { return dpi_of(hwnd_) / 96.0; }

std::vector<Monitor> Win32Window::monitors() {
  std::vector<Monitor> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFOEXW info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(monitor, &info);
        UINT dpi_x = 96, dpi_y = 96;
        GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y);
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
            {narrow(info.szDevice),
             {r.left, r.top},
             {r.right - r.left, r.bottom - r.top},
             dpi_x / 96.0});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

// The page asks while the primary button is down on its drag region: the system's own move
// loop takes over, as if the press had been on a title bar.
void Win32Window::start_drag() {
  POINT cursor;
  GetCursorPos(&cursor);
  ReleaseCapture();
  PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

}  // namespace orvo::shell
