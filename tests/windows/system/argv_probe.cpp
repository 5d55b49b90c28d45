// Started by the system test through the shell's named-program launch: writes the arguments it
// received, one per line in UTF-8, to the file that KEYMOOR_ARGV_FILE names. The file appears
// complete or not at all, so the waiting side never reads half of it.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), needed, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* target = _wgetenv(L"KEYMOOR_ARGV_FILE");
  if (target == nullptr) return 2;
  const std::wstring partial = std::wstring(target) + L".partial";
  FILE* file = _wfopen(partial.c_str(), L"wb");
  if (file == nullptr) return 3;
  for (int i = 1; i < argc; ++i) {
    const std::string line = utf8(argv[i]) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  std::fclose(file);
  return MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
