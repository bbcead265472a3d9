#include "menu/frmMenu.h"

#include <cstddef>
#include <string>

#include "menu/frm_Version.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace pelto {

frmMenu::frmMenu() : tk::Form("frmMenu") {
  mpop = &AddMenu(nullptr, "mpop", "mpop");

  mkazu = &AddMenu(mpop, "mkazu", "数");
  static constexpr std::array<const char*, 5> kCounts = {"１匹", "５匹", "１０匹", "２０匹",
                                                         "３０匹"};
  for (std::size_t i = 0; i < h_k.size(); ++i) {
    const int index = static_cast<int>(i);
    h_k[i] = &AddMenu(mkazu, "h_k", kCounts[i], index);
    h_k[i]->OnClick = [this, index] { h_k_Click(index); };
  }

  // The stage choice is part of the menu but was never made available.
  m_nen = &AddMenu(mpop, "m_nen", "面");
  m_nen->SetEnabled(false);
  for (std::size_t i = 0; i < mM.size(); ++i) {
    mM[i] = &AddMenu(m_nen, "mM", std::to_string(i + 1) + "面", static_cast<int>(i));
  }
  mM[0]->SetChecked(true);

  sep002 = &AddMenu(mpop, "sep002", "-");
  mver = &AddMenu(mpop, "mver", "バージョン情報");
  mver->OnClick = [this] { mver_Click(); };
  sep001 = &AddMenu(mpop, "sep001", "-");
  mend = &AddMenu(mpop, "mend", "終了");
  mend->OnClick = [this] { mend_Click(); };
}

void frmMenu::h_k_Click(int Index) {
  for (tk::Menu* entry : h_k) entry->SetChecked(false);
  h_k.at(static_cast<std::size_t>(Index))->SetChecked(true);
}

void frmMenu::mver_Click() { tk::Get<frm_Version>().ShowModal(); }

void frmMenu::mend_Click() {
  tk::Unload(*this);
  // The closing handler ends the program; should a change to it ever let it
  // return, "終了" still ends it here rather than leave the ants running.
  tk::End();
}

// The unload cannot be refused and its cause does not matter: every way out
// of the program comes through here.
void frmMenu::QueryUnload(bool& /*cancel*/, tk::UnloadMode /*mode*/) {
  mod_RGN_UserFunction::UnloadOtherForms(Name());
  tk::End();
}

}  // namespace pelto
