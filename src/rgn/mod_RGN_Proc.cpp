#include "rgn/mod_RGN_Proc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

#include "assets/frm_RGN_Picture.h"
#include "assets/mod_RGN_Data.h"
#include "base/arith.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "toolkit/toolkit.h"

namespace pelto::mod_RGN_Proc {

namespace {

constexpr const char* kWorkPicture = "WorkPicture";
constexpr tk::gdi::XFORM kIdentity{1, 0, 0, 1, 0, 0};

// The value of a decimal number whose text the C library would read as
// out of range: infinite when it is large, zero when it is small.
double OutOfRange(std::string_view number) {
  const bool negative = number.front() == '-';
  const std::size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
  // The power of ten of the first digit that is not zero, then the exponent.
  std::int64_t order = first < point ? static_cast<std::int64_t>(point - first) - 1
                                     : -static_cast<std::int64_t>(first - point);
  if (e != std::string_view::npos) {
    std::size_t q = e + 1;
    const bool down = number[q] == '-';
    if (number[q] == '+' || number[q] == '-') ++q;
    std::int64_t exponent = 0;
    for (; q < number.size(); ++q)
      exponent = std::min<std::int64_t>(exponent * 10 + (number[q] - '0'), 100000);
    order += down ? -exponent : exponent;
  }
  const double magnitude = order > 0 ? HUGE_VAL : 0.0;
  return negative ? -magnitude : magnitude;
}

// The longest leading run of the text that forms a decimal number, after
// leading blanks; 0 when there is none. The decimal point is '.' whatever
// the locale says: the text is ours, not the user's.
double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const auto digit = [&](std::size_t k) {
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
  };
  std::size_t p = i;
  const bool negative = p < text.size() && text[p] == '-';
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  const std::size_t start = p;
  std::size_t digits = 0;
  std::int64_t whole = 0;
  while (digit(p)) {
    if (digits < 18) whole = whole * 10 + (text[p] - '0');
    ++p, ++digits;
  }
  const bool fraction = p < text.size() && text[p] == '.';
  const bool exponent =
      !fraction && digits > 0 && p < text.size() && (text[p] == 'e' || text[p] == 'E');
  // Every frame state the engine writes is a plain whole number.
  if (digits > 0 && digits <= 18 && !fraction && !exponent)
    return static_cast<double>(negative ? -whole : whole);
  if (fraction) {
    ++p;
    while (digit(p)) ++p, ++digits;
  }
  if (digits == 0) return 0;
  std::size_t end = p;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    const std::size_t exp_start = q;
    while (digit(q)) ++q;
    if (q > exp_start) end = q;
  }
  // from_chars takes a minus sign but no plus sign.
  const std::size_t from = negative ? start - 1 : start;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + end, value);
  if (ec == std::errc::result_out_of_range) return OutOfRange(text.substr(from, end - from));
  return value;
}

// A number as plain decimal text: "1", "-7", "1.5", with '.' in every locale.
std::string NumberText(double v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, end);
}

std::string HandleText(tk::gdi::HRGN h) { return std::to_string(static_cast<std::int32_t>(h)); }

// The mode field as written, everything after the first comma.
std::string ModeField(const std::string& tag) {
  const auto comma = tag.find(',');
  if (comma == std::string::npos) throw InvalidArgumentError();
  return tag.substr(comma + 1);
}

tk::PictureBox& WorkPicture(tk::Form& canvas) {
  return canvas.Controls().Find<tk::PictureBox>(kWorkPicture);
}

std::int32_t ToPixelX(double twips) { return IntDiv(twips, tk::TwipsPerPixelX()); }
std::int32_t ToPixelY(double twips) { return IntDiv(twips, tk::TwipsPerPixelY()); }

}  // namespace

FrameState ReadFrameState(const std::string& tag) {
  const auto comma = tag.find(',');
  if (comma == std::string::npos) throw InvalidArgumentError();
  FrameState st;
  const std::string_view text(tag);
  st.pending = ToInt32(LeadingNumber(text.substr(0, comma)));
  st.mode = LeadingNumber(text.substr(comma + 1));
  return st;
}

void RGN_Init(tk::Form& canvas, double mode) {
  if (!RgnLoaded) {
    mod_RGN_Data::RGN_LoadData();
    RgnLoaded = true;
  }
  canvas.Tag = "0," + NumberText(mode);
  canvas.SetLeft(0);
  // The canvas is the work area's height, so it starts where the work area
  // does: below a panel or taskbar at the top the ants still stand on the
  // work area's last row, not as far above it as the panel is high.
  canvas.SetTop(tk::WorkAreaTop());
  canvas.SetAutoRedraw(true);
  canvas.SetWidth(tk::ScreenWidth());
  canvas.SetHeight(static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  canvas.Cls();

  tk::PictureBox* work = nullptr;
  try {
    work = &canvas.Controls().Add<tk::PictureBox>(kWorkPicture);
  } catch (const tk::Error&) {
    // An earlier preparation of this canvas added it already.
    work = &WorkPicture(canvas);
  }
  work->SetBorderStyle(0);
  work->SetAutoRedraw(true);
  work->SetWidth(tk::ScreenWidth());
  work->SetHeight(static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  work->SetLeft(-work->Width());
  work->SetAppearance(0);
  work->SetBackColor(0);
  work->SetVisible(true);
  work->SetContainer(canvas);
  work->Cls();
}

tk::gdi::HRGN RGN_CreateImageRegion(double frame, double x, double y) {
  const std::int32_t index = ToInt32(frame);
  if (index < 0 || index >= kRgnFrames) throw OutOfRangeError();
  const RgnRecord& record = RgnTable[static_cast<std::size_t>(index)];
  const std::int32_t bytes = CheckedAdd(static_cast<std::int32_t>(record.rdh.dwSize),
                                        static_cast<std::int32_t>(record.rdh.nRgnSize));
  tk::gdi::HRGN region = 0;
  // A count beyond the record would make the region call read past it.
  if (bytes > 0 && static_cast<std::size_t>(bytes) <= sizeof(RgnRecord))
    region = tk::gdi::ExtCreateRegion(&kIdentity, static_cast<tk::gdi::DWORD>(bytes),
                                      reinterpret_cast<const tk::gdi::RGNDATA*>(&record));
  if (region == 0) {
    tk::MsgBox("It failed in reading of region data.");
    tk::End(1);
  }
  if (x != 0 || y != 0) tk::gdi::OffsetRgn(region, ToPixelX(x), ToPixelY(y));
  return region;
}

tk::gdi::HRGN RGN_CombineImageRegion(tk::gdi::HRGN pending, double frame, double x, double y) {
  const tk::gdi::HRGN region = RGN_CreateImageRegion(frame, x, y);
  if (pending != 0) {
    tk::gdi::CombineRgn(region, pending, region, tk::gdi::RGN_OR);
    tk::gdi::DeleteObject(pending);
  }
  return region;
}

void RGN_DrawImage(double frame, tk::Form& canvas, double x, double y) {
  const tk::gdi::HRGN clip = RGN_CreateImageRegion(frame, 0, 0);
  tk::gdi::OffsetRgn(clip, ToPixelX(x), ToPixelY(y));
  tk::PictureBox& work = WorkPicture(canvas);
  tk::gdi::SelectClipRgn(work.hdc(), clip);
  const tk::Image& picture = tk::Get<frm_RGN_Picture>().pPicture(ToInt16(frame));
  work.PaintPicture(picture.Picture(), static_cast<float>(x), static_cast<float>(y),
                    tk::gdi::SRCCOPY);
  tk::gdi::SelectClipRgn(work.hdc(), 0);
  tk::gdi::DeleteObject(clip);
}

void RGN_Put(double frame, tk::Form& canvas, double x, double y, std::optional<double> colour) {
  const FrameState st = ReadFrameState(canvas.Tag);
  const auto pending = static_cast<tk::gdi::HRGN>(st.pending);
  const tk::gdi::HRGN next = RGN_CombineImageRegion(pending, frame, x, y);
  if (st.mode == 1) {
    if (pending == 0) WorkPicture(canvas).Cls();
    RGN_DrawImage(frame, canvas, x, y);
  }
  canvas.Tag = HandleText(next) + "," + NumberText(st.mode);
  if (st.mode == 2) {
    const tk::Color fill = colour ? static_cast<tk::Color>(ToInt32(*colour)) : canvas.BackColor();
    const tk::gdi::LOGBRUSH lb{tk::gdi::BS_SOLID, fill, 0};
    const tk::gdi::HBRUSH brush = tk::gdi::CreateBrushIndirect(&lb);
    const tk::gdi::HRGN shape = RGN_CreateImageRegion(frame, x, y);
    tk::gdi::FillRgn(WorkPicture(canvas).hdc(), shape, brush);
    tk::gdi::DeleteObject(brush);
    tk::gdi::DeleteObject(shape);
  }
}

void RGN_Update(tk::Form& canvas) {
  const FrameState st = ReadFrameState(canvas.Tag);
  const std::string mode_field = ModeField(canvas.Tag);
  const auto pending = static_cast<tk::gdi::HRGN>(st.pending);
  tk::gdi::RECT box{0, 0, 0, 0};
  tk::gdi::GetRgnBox(pending, &box);  // before the window takes the region
  tk::gdi::SetWindowRgn(canvas.hwnd(), pending, tk::gdi::TRUE);
  if (st.mode == 1 || st.mode == 2) {
    canvas.Cls();
    const std::int32_t width = CheckedSub(box.right, box.left);
    const std::int32_t height = CheckedSub(box.bottom, box.top);
    tk::gdi::BitBlt(canvas.hdc(), box.left, box.top, width, height, WorkPicture(canvas).hdc(),
                    box.left, box.top, tk::gdi::SRCCOPY);
  }
  canvas.Tag = "0," + mode_field;
  tk::DoEvents();
}

void UnloadOtherForms(const std::string& name) {
  for (tk::Form* form : tk::Forms()) {
    // A handler run by an earlier unload may have taken this one already.
    if (!tk::IsLoaded(form)) continue;
    if (form->Name() != name) tk::Unload(*form);
  }
}

}  // namespace pelto::mod_RGN_Proc
