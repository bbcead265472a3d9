// The version dialog: icon, name, version and notice, closed with "OK".
// Always shown modally; it is loaded anew at every opening.
#pragma once

#include "toolkit/toolkit.h"

namespace pelto {

class frm_Version : public tk::Form {
 public:
  frm_Version();

  void Load() override;

  tk::CommandButton& Command1;
  tk::Label& Label3;
  tk::Label& Label2_1;
  tk::Label& Label1;
  tk::Image& Image1;
  tk::Line& Line1_2;
  tk::Line& Line1_3;
  tk::Line& Line1_4;
};

}  // namespace pelto
