// The hidden form that owns the popup menu. Its check marks on h_k are the
// only record of the ant count the user chose; Form1 reads them back after
// each popup. Unloading it, for whatever reason, ends the program.
#pragma once

#include <array>

#include "toolkit/toolkit.h"

namespace pelto {

class frmMenu : public tk::Form {
 public:
  frmMenu();

  void QueryUnload(bool& cancel, tk::UnloadMode mode) override;

  tk::Menu* mpop;
  tk::Menu* mkazu;
  std::array<tk::Menu*, 5> h_k;
  tk::Menu* m_nen;
  std::array<tk::Menu*, 10> mM;
  tk::Menu* sep002;
  tk::Menu* mver;
  tk::Menu* sep001;
  tk::Menu* mend;

 private:
  void h_k_Click(int Index);
  void mver_Click();
  void mend_Click();
};

}  // namespace pelto
