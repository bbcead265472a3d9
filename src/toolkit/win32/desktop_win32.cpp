// The desktop's work area as Windows keeps it.
#include "toolkit/common/backend_contract.h"
#include "toolkit/win32/backend.h"

namespace pelto::tk {

// The primary monitor's, which is the one Windows keeps; Wine keeps it too
// across display changes, where its SPI_GETWORKAREA stays as first asked.
detail::PixelArea backend::PlatformWorkArea() {
  ::MONITORINFO info{};
  info.cbSize = sizeof info;
  ::RECT work{};
  if (::GetMonitorInfoW(::MonitorFromPoint(::POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
    work = info.rcWork;
  else if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

}  // namespace pelto::tk
