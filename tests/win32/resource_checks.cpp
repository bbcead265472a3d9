// The program's icon, manifest and version resources, read from pelto.exe
// itself.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "assets/program_icon.h"
#include "check.h"

namespace pelto {

namespace {

std::wstring Value(const std::vector<unsigned char>& info, const wchar_t* name) {
  void* p = nullptr;
  UINT n = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
  if (!::VerQueryValueW(info.data(), path.c_str(), &p, &n) || n == 0) return L"";
  return std::wstring(static_cast<const wchar_t*>(p));
}

std::span<const std::uint8_t> Resource(HMODULE m, int id, int type) {
  HRSRC r = ::FindResourceW(m, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (r == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(m, r)));
  return {bytes, bytes ? ::SizeofResource(m, r) : 0};
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// At every size Windows asks for, the icon it picks is that size and is the
// built-in 32x32 image scaled nearest-neighbour, as the Linux theme icons are.
void CheckIconSizes(HMODULE m) {
  const auto group = Resource(m, 1, 14);  // RT_GROUP_ICON
  CHECK(group.size() >= 6);
  if (group.size() < 6) return;
  const tk::Bitmap art = assets::ProgramIcon();
  for (int size : {16, 32, 48, 256}) {
    const int id = ::LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group.data()), TRUE, size, size,
                                                 LR_DEFAULTCOLOR);
    const auto image = Resource(m, id, 3);  // RT_ICON
    CHECK(!image.empty());
    if (image.empty()) continue;
    HICON shown = ::CreateIconFromResourceEx(const_cast<PBYTE>(image.data()),
                                             static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                             size, size, LR_DEFAULTCOLOR);
    CHECK(shown != nullptr);
    if (shown != nullptr) ::DestroyIcon(shown);

    // The image as a one-image icon file, for the program's own decoder.
    std::vector<std::uint8_t> ico;
    PutLe(ico, 0, 2);
    PutLe(ico, 1, 2);
    PutLe(ico, 1, 2);
    PutLe(ico, size == 256 ? 0 : static_cast<std::uint32_t>(size), 1);
    PutLe(ico, size == 256 ? 0 : static_cast<std::uint32_t>(size), 1);
    PutLe(ico, 0, 2);
    PutLe(ico, 1, 2);
    PutLe(ico, 0, 2);
    PutLe(ico, static_cast<std::uint32_t>(image.size()), 4);
    PutLe(ico, 22, 4);
    ico.insert(ico.end(), image.begin(), image.end());
    tk::Bitmap picked;
    try {
      picked = assets::DecodeIco(ico);
    } catch (const assets::BadIcon&) {
    }
    CHECK(picked.width == size && picked.height == size);
    if (picked.width != size || picked.height != size) continue;
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const int sx = (2 * x + 1) * art.width / (2 * size);
        const int sy = (2 * y + 1) * art.height / (2 * size);
        const std::uint32_t want = art.argb[static_cast<std::size_t>(sy) * art.width + sx];
        const std::uint32_t got = picked.argb[static_cast<std::size_t>(y) * size + x];
        // Under the mask the colour does not show.
        if ((want >> 24) != (got >> 24) || ((want >> 24) != 0 && want != got)) ++wrong;
      }
    }
    CHECK(wrong == 0);
    if (wrong != 0) std::printf("  the %dx%d icon: %d pixels off\n", size, size, wrong);
  }
}

// The manifest as Windows reads it: the versions it names, and the DPI
// awareness the program gives itself, system-wide and no more.
void CheckManifest(const wchar_t* exe) {
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = exe;
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = ::CreateActCtxW(&request);
  CHECK(context != INVALID_HANDLE_VALUE);
  if (context == INVALID_HANDLE_VALUE) return;

  wchar_t value[64] = {};
  SIZE_T n = 0;
  CHECK(::QueryActCtxSettingsW(0, context, nullptr, L"dpiAware", value, 64, &n) &&
        std::wstring(value) == L"true");
  CHECK(!::QueryActCtxSettingsW(0, context, nullptr, L"dpiAwareness", value, 64, &n));

  std::vector<std::uint8_t> info(4096);
  CHECK(::QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                       info.data(), info.size(), &n));
  DWORD count = 0;
  std::memcpy(&count, info.data(), sizeof count);
  CHECK(count == 5);
  // Vista, 7, 8, 8.1, 10 and 11. The element's layout grew over the
  // versions of Windows; the identifiers are found wherever they lie.
  static const std::array<GUID, 5> kSupported = {{
      {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},
      {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},
      {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},
      {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},
      {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},
  }};
  for (const GUID& os : kSupported) {
    bool found = false;
    for (std::size_t at = 0; at + sizeof os <= n && at + sizeof os <= info.size(); ++at)
      found = found || std::memcmp(info.data() + at, &os, sizeof os) == 0;
    CHECK(found);
  }
  ::ReleaseActCtx(context);
}

}  // namespace

void CheckResources(const wchar_t* exe) {
  HMODULE m = ::LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  CHECK(m != nullptr);
  if (m == nullptr) return;

  // The icon image is the built-in .ico's one image, byte for byte.
  const auto ico = assets::ProgramIconIco();
  const std::uint32_t size = ico[14] | ico[15] << 8 | ico[16] << 16 | ico[17] << 24;
  const std::uint32_t offset = ico[18] | ico[19] << 8 | ico[20] << 16 | ico[21] << 24;
  HRSRC icon = ::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(3));  // RT_ICON
  CHECK(icon != nullptr);
  if (icon != nullptr) {
    CHECK(::SizeofResource(m, icon) == size);
    const void* bytes = ::LockResource(::LoadResource(m, icon));
    CHECK(bytes != nullptr && std::memcmp(bytes, ico.data() + offset, size) == 0);
  }
  CHECK(::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr);  // group
  CheckIconSizes(m);
  ::FreeLibrary(m);
  CheckManifest(exe);

  DWORD ignored = 0;
  const DWORD n = ::GetFileVersionInfoSizeW(exe, &ignored);
  CHECK(n > 0);
  if (n == 0) return;
  std::vector<unsigned char> info(n);
  CHECK(::GetFileVersionInfoW(exe, 0, n, info.data()));
  void* p = nullptr;
  UINT len = 0;
  CHECK(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &p, &len) && len >= 4);
  if (p != nullptr && len >= 4) {
    const auto* lang = static_cast<const WORD*>(p);
    CHECK(lang[0] == 0x0411 && lang[1] == 1200);
  }
  CHECK(Value(info, L"FileVersion") == L"1.00");
  CHECK(Value(info, L"ProductVersion") == L"1.00");
  CHECK(Value(info, L"ProductName") == L"pelto");
  CHECK(Value(info, L"FileDescription") == L"pelto");
  CHECK(Value(info, L"InternalName") == L"pelto");
  CHECK(Value(info, L"OriginalFilename") == L"pelto.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  CHECK(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) &&
        fixed != nullptr && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0);
}

}  // namespace pelto
