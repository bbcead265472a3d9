// The program's icon and version resources, read from pelto.exe itself.
#include <windows.h>

#include <cstring>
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
  ::FreeLibrary(m);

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
  CHECK(Value(info, L"InternalName") == L"pelto");
  CHECK(Value(info, L"OriginalFilename") == L"pelto.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  CHECK(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) &&
        fixed != nullptr && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0);
}

}  // namespace pelto
