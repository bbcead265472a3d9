// Backend-independent bookkeeping: the loaded-forms list, the Controls
// collection and menu trees.
#include <algorithm>
#include <utility>

#include "toolkit/common/backend_contract.h"
#include "toolkit/toolkit.h"

namespace pelto::tk {

namespace {

struct Entry {
  std::type_index type;
  Form* form;
};

std::vector<Entry>& Loaded() {
  static std::vector<Entry> loaded;
  return loaded;
}

}  // namespace

namespace detail {

Form* FindLoaded(std::type_index type) {
  for (const Entry& e : Loaded())
    if (e.type == type) return e.form;
  return nullptr;
}

Form& Adopt(std::type_index type, std::unique_ptr<Form> form) {
  Form& ref = *form;
  // Listed before Load runs, so that Load may reach its own form.
  Loaded().push_back({type, form.release()});
  RunLoad(ref);
  return ref;
}

bool IsListed(const Form& form) {
  const auto& loaded = Loaded();
  return std::any_of(loaded.begin(), loaded.end(), [&](const Entry& e) { return e.form == &form; });
}

std::unique_ptr<Form> Delist(Form& form) {
  auto& loaded = Loaded();
  auto it =
      std::find_if(loaded.begin(), loaded.end(), [&](const Entry& e) { return e.form == &form; });
  if (it == loaded.end()) return nullptr;
  std::unique_ptr<Form> owned(it->form);
  loaded.erase(it);
  return owned;
}

}  // namespace detail

std::vector<Form*> Forms() {
  std::vector<Form*> out;
  for (const Entry& e : Loaded()) out.push_back(e.form);
  return out;
}

bool IsLoaded(const Form* form) { return form != nullptr && detail::IsListed(*form); }

Control& Controls::Find(const std::string& name) const {
  for (const auto& c : items_)
    if (c->Name() == name) return *c;
  throw Error("no control named '" + name + "'");
}

bool Controls::Contains(const std::string& name) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& c) { return c->Name() == name; });
}

void Controls::CheckFree(const std::string& name) const {
  if (Contains(name)) throw Error("a control named '" + name + "' already exists");
}

Menu::Menu(Form& owner, Menu* parent, std::string name, std::string caption, int index)
    : owner_(&owner),
      parent_(parent),
      name_(std::move(name)),
      caption_(std::move(caption)),
      index_(index) {}

bool Form::AutoRedraw() const { return backend::FormSettings(*this).auto_redraw; }
void Form::SetAutoRedraw(bool on) { backend::FormSettings(*this).auto_redraw = on; }
Color Form::BackColor() const { return backend::FormImage(*this).back_color(); }
void Form::SetBackColor(Color c) {
  detail::PersistentImage& image = backend::FormImage(*this);
  image.set_back_color(c);
  image.Clear();  // as the platform does: a new background shows at once
  backend::BackgroundChanged(*this);
}
void Form::Cls() { backend::FormImage(*this).Clear(); }

void Form::SetBorderStyle(FormBorder border) {
  backend::FormSettings(*this).border = border;
  backend::ApplyStyle(*this);
}
void Form::SetShowInTaskbar(bool on) {
  backend::FormSettings(*this).in_taskbar = on;
  backend::ApplyStyle(*this);
}
void Form::SetNoActivate(bool on) {
  backend::FormSettings(*this).no_activate = on;
  backend::ApplyStyle(*this);
}
void Form::SetStartPosition(StartPosition pos) { backend::FormSettings(*this).start = pos; }

Menu& Form::AddMenu(Menu* parent, const std::string& name, const std::string& caption, int index) {
  for (const auto& m : menus_)
    if (m->Name() == name && m->Index() == index)
      throw Error("a menu entry named '" + name + "' already exists");
  menus_.push_back(std::make_unique<Menu>(*this, parent, name, caption, index));
  Menu& m = *menus_.back();
  if (parent != nullptr) parent->items_.push_back(&m);
  return m;
}

}  // namespace pelto::tk
