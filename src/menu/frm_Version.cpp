#include "menu/frm_Version.h"

#include "assets/program_icon.h"
#include "pelto_version.h"
#include "toolkit/gdi.h"

namespace pelto {

namespace {
constexpr tk::Color kWhite = 0x00FFFFFF;
}

frm_Version::frm_Version()
    : tk::Form("frm_Version"),
      Command1(Controls().Add<tk::CommandButton>("Command1")),
      Label3(Controls().Add<tk::Label>("Label3")),
      Label2_1(Controls().Add<tk::Label>("Label2(1)")),
      Label1(Controls().Add<tk::Label>("Label1")),
      Image1(Controls().Add<tk::Image>("Image1")),
      Line1_2(Controls().Add<tk::Line>("Line1(2)")),
      Line1_3(Controls().Add<tk::Line>("Line1(3)")),
      Line1_4(Controls().Add<tk::Line>("Line1(4)")) {
  SetCaption("バージョン情報");
  SetBorderStyle(tk::FormBorder::FixedDialog);
  SetShowInTaskbar(false);
  SetStartPosition(tk::StartPosition::CenterScreen);
  SetClientSize(3945, 1125);
  SetIcon(assets::ProgramIcon());

  Command1.Move(3075, 120, 795, 345);
  Command1.SetCaption("OK");
  // Enter and Esc both close it, as a click on "OK" does.
  Command1.SetDefault(true);
  Command1.SetCancel(true);
  Command1.OnClick = [this] { tk::Unload(*this); };

  Label3.Move(840, 180, 2175, 285);
  Label3.SetCaption("ぺると");
  // The Windows face first, then the proportional Mincho most Linux desktops have.
  Label3.SetFont({{"ＭＳ Ｐ明朝", "IPAPMincho", "IPA P明朝"}, 11.25, true, 128});

  Label2_1.Move(1515, 525, 1515, 285);
  Label2_1.SetCaption("Version " PELTO_VERSION);
  Label2_1.SetFont({{"Times New Roman", "Liberation Serif"}, 9.75, true, 0});

  Label1.Move(780, 930, 2775, 225);
  Label1.SetCaption("(C) 2026 pelto developers");

  Image1.Move(180, 210, 480, 480);
  Image1.SetPicture(assets::ProgramIcon());

  // White over the window-text colour: an etched rule across the dialog.
  Line1_2.SetPoints(-135, 870, 10330, 870);
  Line1_2.SetBorderColor(kWhite);
  Line1_2.SetBorderWidth(1);
  Line1_3.SetPoints(-45, 885, 10330, 885);
  Line1_3.UseWindowTextColor();
  Line1_3.SetBorderWidth(2);
  Line1_4.SetPoints(-60, 870, 10330, 870);
  Line1_4.SetBorderColor(kWhite);
  Line1_4.SetBorderWidth(1);
}

// Topmost before it shows, so it opens in front of the ants' window.
void frm_Version::Load() {
  static_cast<void>(tk::gdi::SetWindowPos(hwnd(), tk::gdi::HWND_TOPMOST, 0, 0, 0, 0,
                                          tk::gdi::SWP_NOMOVE | tk::gdi::SWP_NOSIZE));
}

}  // namespace pelto
