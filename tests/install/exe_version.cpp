// Prints the version resource of the .exe named on the command line, so the
// installer check can hold the installer's version against the program's:
//   fixed=1.0.0.0 FileVersion=1.00 ProductVersion=1.00 lang=041104b0
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pelto {

namespace {

// Gives "-" when the string is absent or has zero length, so the output line keeps all its fields.
// VerQueryValueW sets p to text inside info, and the return copies that text into a string of its
// own.
std::wstring Value(const std::vector<unsigned char>& info, const wchar_t* block,
                   const wchar_t* name) {
  void* p = nullptr;
  UINT n = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
  if (!::VerQueryValueW(info.data(), path.c_str(), &p, &n) || n == 0) return L"-";
  return static_cast<const wchar_t*>(p);
}

}  // namespace

}  // namespace pelto

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: exe_version FILE.exe\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<unsigned char> info(size);
  if (size == 0 || !::GetFileVersionInfoW(argv[1], 0, size, info.data())) {
    std::fprintf(stderr, "exe_version: no version resource in %ls\n", argv[1]);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT n = 0;
  const WORD* lang = nullptr;
  // Both results point into info, which must stay alive and unresized until the printing is done.
  // The second query overwrites n, so n < 4 tests that the translation list holds at least one
  // pair of WORDs.
  if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &n) ||
      !::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(const_cast<WORD**>(&lang)), &n) ||
      n < 4) {
    std::fprintf(stderr, "exe_version: incomplete version resource in %ls\n", argv[1]);
    return 1;
  }
  wchar_t block[9];
  // Only the first language and code page pair is used: 0x0411 and 0x04b0 give 041104b0, eight
  // digits that fill block together with the terminator.
  std::swprintf(block, 9, L"%04x%04x", lang[0], lang[1]);
  // Each DWORD packs two parts, high word first: 0x00010002 prints as 1.2.
  std::printf("fixed=%lu.%lu.%lu.%lu FileVersion=%ls ProductVersion=%ls lang=%ls\n",
              static_cast<unsigned long>(HIWORD(fixed->dwFileVersionMS)),
              static_cast<unsigned long>(LOWORD(fixed->dwFileVersionMS)),
              static_cast<unsigned long>(HIWORD(fixed->dwFileVersionLS)),
              static_cast<unsigned long>(LOWORD(fixed->dwFileVersionLS)),
              pelto::Value(info, block, L"FileVersion").c_str(),
              pelto::Value(info, block, L"ProductVersion").c_str(), block);
  return 0;
}
