// The window toolkit the program is written against: forms loaded on first
// access, controls, a timer, menus, modal show, message box, yield and end of
// program. Geometry is in twips, colours are 0x00BBGGRR (red in the low byte).
//
// No platform type appears here. What does not depend on the platform (the
// loaded-forms list, the Controls collection, menu trees, unloading, the
// controls' state and units) lives in common/, which also holds the Impl
// structs' shared part; a backend folder (qt/, win32/) derives them and
// defines the member functions that are platform calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace pelto::tk {

// A toolkit service that cannot do what it was asked (a taken control name,
// an unknown control, a form used after it was unloaded).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Handle = std::uint32_t;  // hwnd / hdc, see gdi.h
using Color = std::uint32_t;   // 0x00BBGGRR

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

// Why a form is being unloaded, as its closing-request handler is told.
enum class UnloadMode : int {
  ControlMenu = 0,  // the user's close box, or a close request to the window
  Code = 1,         // Unload called by the program
  AppWindows = 2,   // the session is ending
  TaskManager = 3,
};

enum class FormBorder : int { None = 0, FixedSingle = 1, Sizable = 2, FixedDialog = 3 };
enum class StartPosition : int { Manual = 0, CenterScreen = 2 };

// A picture as decoded pixels: 0xAARRGGBB, row-major from the top. Pictures
// decoded from bitmaps are opaque; an icon carries its mask in the alpha.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

struct Font {
  std::vector<std::string> families;  // first installed one wins
  double points = 9.0;
  bool bold = false;
  int charset = 0;
};

class Form;

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  const std::string& Name() const { return name_; }
  Form& Parent() const { return *parent_; }

  float Left() const;
  float Top() const;
  float Width() const;
  float Height() const;
  void SetLeft(float twips);
  void SetTop(float twips);
  void SetWidth(float twips);
  void SetHeight(float twips);
  void Move(float left, float top, float width, float height);
  bool Visible() const;
  void SetVisible(bool on);
  Form& Container() const { return *parent_; }
  // Controls never move between forms here; this only confirms the parent.
  void SetContainer(Form& form);

  struct Impl;
  Impl& impl() const { return *impl_; }

 protected:
  Control(Form& parent, std::string name, std::unique_ptr<Impl> impl);

 private:
  Form* parent_;
  std::string name_;
  std::unique_ptr<Impl> impl_;
};

// A picture box with a persistent image (the only kind the program uses).
class PictureBox : public Control {
 public:
  PictureBox(Form& parent, std::string name);
  ~PictureBox() override;

  bool AutoRedraw() const;
  void SetAutoRedraw(bool on);
  int BorderStyle() const;
  void SetBorderStyle(int style);
  int Appearance() const;
  void SetAppearance(int appearance);
  Color BackColor() const;
  void SetBackColor(Color c);
  Handle hdc() const;
  void Cls();
  // Copies the whole picture at its natural size with its top-left corner at
  // (x, y) twips, subject to the device context's clip region.
  void PaintPicture(const Bitmap& picture, float x, float y, std::uint32_t rop);
};

// A lightweight image holder: no window, no device context of its own.
class Image : public Control {
 public:
  Image(Form& parent, std::string name);
  ~Image() override;
  const Bitmap& Picture() const { return picture_; }
  void SetPicture(Bitmap picture);

 private:
  Bitmap picture_;
};

class Timer : public Control {
 public:
  Timer(Form& parent, std::string name);
  ~Timer() override;
  int Interval() const;
  void SetInterval(int ms);
  bool Enabled() const;
  // Switching off and on again restarts the interval.
  void SetEnabled(bool on);
  std::function<void()> OnTimer;
};

class Label : public Control {
 public:
  Label(Form& parent, std::string name);
  ~Label() override;
  std::string Caption() const;
  void SetCaption(const std::string& text);
  void SetFont(const Font& font);
  // The family the platform actually uses for this label.
  std::string ResolvedFontFamily() const;
};

class CommandButton : public Control {
 public:
  CommandButton(Form& parent, std::string name);
  ~CommandButton() override;
  std::string Caption() const;
  void SetCaption(const std::string& text);
  void SetDefault(bool on);  // Enter presses it
  void SetCancel(bool on);   // Esc presses it
  void Press();              // as a click by the user
  std::function<void()> OnClick;
};

class Line : public Control {
 public:
  Line(Form& parent, std::string name);
  ~Line() override;
  void SetPoints(float x1, float y1, float x2, float y2);
  void SetBorderColor(Color c);
  void SetBorderWidth(int pixels);
  // A system colour for the pen: the window-text colour.
  void UseWindowTextColor();
};

// A menu entry. Entries with the same name and an index form a control array.
class Menu {
 public:
  Menu(Form& owner, Menu* parent, std::string name, std::string caption, int index);
  const std::string& Name() const { return name_; }
  int Index() const { return index_; }  // -1 outside a control array
  Menu* Parent() const { return parent_; }
  const std::vector<Menu*>& Items() const { return items_; }
  Form& Owner() const { return *owner_; }

  std::string Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool IsSeparator() const { return caption_ == "-"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool on) { checked_ = on; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }

  std::function<void()> OnClick;

 private:
  Form* owner_;
  Menu* parent_;
  std::string name_;
  std::string caption_;
  int index_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  std::vector<Menu*> items_;
  friend class Form;
};

class Controls {
 public:
  explicit Controls(Form& form) : form_(&form) {}
  // Fails with tk::Error when the form already has a control of that name.
  template <class C>
  C& Add(const std::string& name) {
    CheckFree(name);
    auto control = std::make_unique<C>(*form_, name);
    C& ref = *control;
    items_.push_back(std::move(control));
    return ref;
  }
  // Fails with tk::Error when there is no such control, or it is another kind.
  template <class C>
  C& Find(const std::string& name) const {
    auto* c = dynamic_cast<C*>(&Find(name));
    if (c == nullptr) throw Error("control '" + name + "' is of another kind");
    return *c;
  }
  Control& Find(const std::string& name) const;
  bool Contains(const std::string& name) const;
  std::size_t Count() const { return items_.size(); }
  Control& operator[](std::size_t i) const { return *items_.at(i); }
  void Clear() { items_.clear(); }

 private:
  void CheckFree(const std::string& name) const;
  Form* form_;
  std::vector<std::unique_ptr<Control>> items_;
};

class Form {
 public:
  explicit Form(std::string name);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  // Events. Each runs on the user-interface thread, one at a time.
  virtual void Load() {}
  virtual void Click() {}
  virtual void MouseDown(int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {}
  // The closing request: setting cancel keeps the form loaded.
  virtual void QueryUnload(bool& /*cancel*/, UnloadMode /*mode*/) {}

  const std::string& Name() const { return name_; }
  std::string Tag;

  std::string Caption() const;
  void SetCaption(const std::string& text);
  float Left() const;
  float Top() const;
  float Width() const;
  float Height() const;
  void SetLeft(float twips);
  void SetTop(float twips);
  void SetWidth(float twips);
  void SetHeight(float twips);
  void SetClientSize(float width_twips, float height_twips);
  float ScaleWidth() const;  // client area, twips
  float ScaleHeight() const;

  // Window properties fixed at design time; set them before the form shows.
  void SetBorderStyle(FormBorder border);
  void SetShowInTaskbar(bool on);
  void SetStartPosition(StartPosition pos);
  void SetIcon(const Bitmap& icon);
  // A window that never takes the keyboard focus from the user's window.
  void SetNoActivate(bool on);

  bool AutoRedraw() const;
  void SetAutoRedraw(bool on);
  Color BackColor() const;
  void SetBackColor(Color c);
  void Cls();
  Handle hwnd() const;
  Handle hdc() const;

  bool Visible() const;
  void Show();
  // Shows the form modally; returns once it has been unloaded.
  void ShowModal();
  void Hide();

  // Pops a menu up at the mouse pointer as a popup of this form. Returns
  // after the menu is dismissed, or after the chosen entry's OnClick has run
  // to its end.
  void PopupMenu(Menu& menu);

  tk::Controls& Controls() { return controls_; }
  Menu& AddMenu(Menu* parent, const std::string& name, const std::string& caption, int index = -1);
  const std::vector<std::unique_ptr<Menu>>& Menus() const { return menus_; }

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::string name_;
  std::unique_ptr<Impl> impl_;
  tk::Controls controls_;
  std::vector<std::unique_ptr<Menu>> menus_;
};

namespace detail {
Form* FindLoaded(std::type_index type);
// Takes a newly created form into the loaded list and runs its Load.
Form& Adopt(std::type_index type, std::unique_ptr<Form> form);
}  // namespace detail

// A form is created and loaded, hidden, on first access; Load runs then.
template <class F>
F& Get() {
  if (Form* f = detail::FindLoaded(typeid(F))) return static_cast<F&>(*f);
  return static_cast<F&>(detail::Adopt(typeid(F), std::make_unique<F>()));
}

template <class F>
bool IsLoaded() {
  return detail::FindLoaded(typeid(F)) != nullptr;
}

// Runs the closing-request handler, then destroys the form unless cancelled.
// Returns whether the form was unloaded.
bool Unload(Form& form, UnloadMode mode = UnloadMode::Code);

// Every loaded form, in load order.
std::vector<Form*> Forms();
// Whether the form is still loaded; compares the address only.
bool IsLoaded(const Form* form);

// A modal box with the text and an OK button only, no icon, the
// application's title as caption.
void MsgBox(const std::string& text);
std::string AppTitle();
// The icon the desktop shows for the program's windows that have none.
void SetAppIcon(const Bitmap& icon);

// Handles every message and event already waiting, then returns.
void DoEvents();

// Ends the process at once: no further handler runs, every window goes.
[[noreturn]] void End(int status = 0);

float ScreenWidth();  // primary screen, twips
float ScreenHeight();
// The row the primary screen's work area starts on, twips from the screen's
// top: below a panel or taskbar at the top, 0 without one.
float WorkAreaTop();
float TwipsPerPixelX();
float TwipsPerPixelY();

// How often the desktop's layout has changed since the start: the screen's
// size, the work area (a panel started, quit, moved), a monitor added or
// removed, the DPI. The program lays itself out again when it moves on.
std::uint64_t DesktopChanges();

// The process-wide toolkit: create one before any form, then Run the loop.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Runs the message loop until the program ends or no form is left.
  int Run();
};

}  // namespace pelto::tk
