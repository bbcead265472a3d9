// Test hooks over the real windows: menus are read from their HMENU, the
// message box from its dialog, pictures through PrintWindow.
#include "toolkit/testing.h"
#include "toolkit/win32/impl.h"

#include <deque>

namespace pelto::tk::win32 {
namespace {

struct Item {
  std::wstring caption;
  UINT type = 0;
  UINT state = 0;
  HMENU sub = nullptr;
};

std::vector<Item> ItemsOf(HMENU menu) {
  std::vector<Item> out;
  const int n = ::GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    mii.dwTypeData = text;
    mii.cch = 255;
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii)) continue;
    out.push_back(Item{text, mii.fType, mii.fState, mii.hSubMenu});
  }
  return out;
}

class Win32PopupView : public tk::testing::PopupView {
 public:
  Win32PopupView(HWND owner, HMENU top) : owner_(owner), top_(top) {}

  std::vector<std::string> Captions(const std::vector<std::string>& path) const override {
    std::vector<std::string> out;
    HMENU m = top_;
    if (!path.empty()) {
      const Item* item = At(path);
      m = item != nullptr ? item->sub : nullptr;
    }
    if (m == nullptr) return out;
    for (const Item& i : ItemsOf(m))
      out.push_back((i.type & MFT_SEPARATOR) ? std::string("-") : Utf8(i.caption));
    return out;
  }
  bool Checked(const std::vector<std::string>& path) const override {
    const Item* i = At(path);
    return i != nullptr && (i->state & MFS_CHECKED) != 0;
  }
  bool Enabled(const std::vector<std::string>& path) const override {
    std::vector<std::string> prefix;
    for (const auto& step : path) {
      prefix.push_back(step);
      const Item* i = At(prefix);
      if (i == nullptr || (i->state & MFS_DISABLED) != 0) return false;
    }
    return !path.empty();
  }
  bool HasSubmenu(const std::vector<std::string>& path) const override {
    const Item* i = At(path);
    return i != nullptr && i->sub != nullptr && Enabled(path);
  }
  // The keys go to the menu's own loop, which reads them once this hook has
  // returned: down to the entry, right into its submenu, Return on the last.
  bool Choose(const std::vector<std::string>& path) override {
    if (path.empty() || !Enabled(path) || HasSubmenu(path)) return false;
    HMENU m = top_;
    for (std::size_t level = 0; level < path.size(); ++level) {
      // The arrow keys stop at every entry but a separator.
      int position = 0;
      for (const Item& i : ItemsOf(m)) {
        if (i.type & MFT_SEPARATOR) continue;
        if (Utf8(i.caption) == path[level]) break;
        ++position;
      }
      // A fresh popup has nothing selected; an opened submenu its first entry.
      const int downs = level == 0 ? position + 1 : position;
      for (int k = 0; k < downs; ++k) Key(VK_DOWN);
      const bool last = level + 1 == path.size();
      Key(last ? VK_RETURN : VK_RIGHT);
      if (!last) m = At({path.begin(), path.begin() + static_cast<std::ptrdiff_t>(level) + 1})->sub;
    }
    chosen_ = true;
    return true;
  }
  bool Chosen() const { return chosen_; }
  void Dismiss() override { ::EndMenu(); }

 private:
  const Item* At(const std::vector<std::string>& path) const {
    HMENU m = top_;
    found_.clear();
    const Item* hit = nullptr;
    for (const auto& step : path) {
      if (m == nullptr) return nullptr;
      hit = nullptr;
      for (const Item& i : ItemsOf(m)) {
        if ((i.type & MFT_SEPARATOR) == 0 && Utf8(i.caption) == step) {
          found_.push_back(i);
          hit = &found_.back();
          break;
        }
      }
      if (hit == nullptr) return nullptr;
      m = hit->sub;
    }
    return hit;
  }
  void Key(WPARAM vk) const {
    ::PostMessageW(owner_, WM_KEYDOWN, vk, 1);
    ::PostMessageW(owner_, WM_KEYUP, vk, 1 | 0xC0000000);
  }
  HWND owner_;
  HMENU top_;
  bool chosen_ = false;
  mutable std::deque<Item> found_;
};

HWND FindMessageBox() {
  struct Search {
    const std::wstring* caption;
    HWND found;
  } search{&MessageBoxState().caption, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(h)) return TRUE;
        wchar_t title[256] = {};
        ::GetWindowTextW(h, title, 256);
        if (*s->caption != title) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND OpenBox() { return MessageBoxState().open ? FindMessageBox() : nullptr; }

std::wstring TextOf(HWND h) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// Posted, so that it runs from the menu's own loop once it is up.
void RunPopupHook(HWND owner, HMENU menu) {
  auto hook = tk::detail::NextPopupHook();
  if (!hook) return;
  static unsigned serial = 0;
  const unsigned mine = ++serial;
  Post([hook, owner, menu, mine] {
    Win32PopupView view(owner, menu);
    hook(view);
    // A hook that only looked leaves the menu to be dismissed. After a
    // choice, only if its keys did not close it: two hops behind them, as
    // the menu turns Return into a character it queues last, and never a
    // later popup.
    if (!view.Chosen()) {
      ::EndMenu();
      return;
    }
    Post([mine] {
      Post([mine] {
        if (mine == serial) ::EndMenu();
      });
    });
  });
}

}  // namespace pelto::tk::win32

namespace pelto::tk::testing {

// Windows has the one desktop the tests are started on.
void ChooseTestPlatform() {}

bool FontFamilyInstalled(const std::string& family) { return win32::FontFamilyInstalled(family); }

bool MessageBoxOpen() { return win32::OpenBox() != nullptr; }

std::string MessageBoxText() {
  HWND box = win32::OpenBox();
  if (box == nullptr) return {};
  // The message box's text is its static control 0xFFFF.
  HWND text = ::GetDlgItem(box, 0xFFFF);
  return text != nullptr ? win32::Utf8(win32::TextOf(text)) : std::string();
}

std::string MessageBoxCaption() {
  HWND box = win32::OpenBox();
  return box != nullptr ? win32::Utf8(win32::TextOf(box)) : std::string();
}

void AcceptMessageBox() {
  if (HWND box = win32::OpenBox()) ::SendMessageW(box, WM_COMMAND, IDOK, 0);
}

void PressKey(Form& form, const std::string& key) {
  const WPARAM vk = key == "Return"   ? VK_RETURN
                    : key == "Escape" ? VK_ESCAPE
                    : key == "Space"  ? VK_SPACE
                                      : 0;
  if (vk == 0) throw Error("unknown key '" + key + "'");
  HWND hwnd = form.impl().hwnd;
  HWND focus = ::GetFocus();
  HWND target = focus != nullptr && (focus == hwnd || ::IsChild(hwnd, focus)) ? focus : hwnd;
  ::SendMessageW(target, WM_KEYDOWN, vk, 1);
  if (::IsWindow(target)) ::SendMessageW(target, WM_KEYUP, vk, 1 | 0xC0000000);
}

static void SendMouse(Form& form, bool down, int button, int x, int y) {
  UINT msg = 0;
  WPARAM held = 0;
  switch (button) {
    case kLeftButton:
      msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      held = MK_LBUTTON;
      break;
    case kRightButton:
      msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      held = MK_RBUTTON;
      break;
    case kMiddleButton:
      msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      held = MK_MBUTTON;
      break;
    default:
      throw Error("unknown mouse button " + std::to_string(button));
  }
  ::SendMessageW(form.impl().hwnd, msg, down ? held : 0,
                 static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))));
}

void PressMouse(Form& form, int button, int x, int y) { SendMouse(form, true, button, x, y); }
void ReleaseMouse(Form& form, int button, int x, int y) { SendMouse(form, false, button, x, y); }

void RequestClose(Form& form) { ::SendMessageW(form.impl().hwnd, WM_CLOSE, 0, 0); }

Bitmap Grab(Form& form) {
  HWND hwnd = form.impl().hwnd;
  RECT client;
  ::GetClientRect(hwnd, &client);
  Bitmap out{client.right, client.bottom, {}};
  if (out.width <= 0 || out.height <= 0) return out;
  const BITMAPINFO bmi = win32::TopDownDib(out.width, out.height);
  HDC dc = ::CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP shot = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (shot == nullptr) {
    ::DeleteDC(dc);
    throw Error("no memory for a grab of the window");
  }
  HGDIOBJ original = ::SelectObject(dc, shot);
  const BOOL printed = ::PrintWindow(hwnd, dc, PW_CLIENTONLY);
  ::GdiFlush();
  const auto* px = static_cast<const std::uint32_t*>(bits);
  if (printed) out.argb.assign(px, px + static_cast<std::size_t>(out.width) * out.height);
  ::SelectObject(dc, original);
  ::DeleteObject(shot);
  ::DeleteDC(dc);
  if (!printed) throw Error("the window could not be printed for a grab");
  for (auto& p : out.argb) p |= 0xFF000000u;
  return out;
}

WindowTraits Traits(Form& form) {
  HWND hwnd = form.impl().hwnd;
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto ex = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  WindowTraits t;
  t.frameless = (style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER)) == 0;
  t.topmost = (ex & WS_EX_TOPMOST) != 0;
  // Owned and tool windows get no taskbar button unless they ask for one.
  t.in_taskbar = (ex & WS_EX_APPWINDOW) != 0 ||
                 ((ex & WS_EX_TOOLWINDOW) == 0 && ::GetWindow(hwnd, GW_OWNER) == nullptr);
  t.takes_focus = (ex & WS_EX_NOACTIVATE) == 0;
  t.resizable = (style & WS_THICKFRAME) != 0;
  t.has_minimize = (style & WS_MINIMIZEBOX) != 0;
  t.has_maximize = (style & WS_MAXIMIZEBOX) != 0;
  t.has_close = (style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) != 0;
  t.modal = form.impl().modal;
  return t;
}

PixelRect ClientRect(Form& form) {
  HWND hwnd = form.impl().hwnd;
  RECT r;
  ::GetClientRect(hwnd, &r);
  POINT origin{0, 0};
  ::ClientToScreen(hwnd, &origin);
  return PixelRect{origin.x, origin.y, r.right, r.bottom};
}

}  // namespace pelto::tk::testing
