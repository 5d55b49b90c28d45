#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/sized_text.h"
#include "platform/windows/system/system.h"
#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {
namespace {

// The wide character limit of a path under the extended-length prefix, with room for the NUL.
constexpr DWORD kLongestPath = 32768;

Result<std::string> shell_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
  std::string folder = SUCCEEDED(result) ? narrow(path) : std::string();
  // Freed on failure as well: the call may have allocated before it failed.
  CoTaskMemFree(path);
  if (FAILED(result)) return std::unexpected(hresult_error(result));
  return folder;
}

Result<std::string> as_utf8(Result<std::wstring> text) {
  if (!text) return std::unexpected(text.error());
  return narrow(*text);
}

}  // namespace

Result<std::string> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Audio: return shell_folder(FOLDERID_Music);
    case KnownFolder::Cache:
    case KnownFolder::LocalData: return shell_folder(FOLDERID_LocalAppData);
    case KnownFolder::Config:
    case KnownFolder::Data: return shell_folder(FOLDERID_RoamingAppData);
    case KnownFolder::Desktop: return shell_folder(FOLDERID_Desktop);
    case KnownFolder::Document: return shell_folder(FOLDERID_Documents);
    case KnownFolder::Download: return shell_folder(FOLDERID_Downloads);
    case KnownFolder::Home: return shell_folder(FOLDERID_Profile);
    case KnownFolder::Picture: return shell_folder(FOLDERID_Pictures);
    case KnownFolder::Public: return shell_folder(FOLDERID_Public);
    case KnownFolder::Template: return shell_folder(FOLDERID_Templates);
    case KnownFolder::Video: return shell_folder(FOLDERID_Videos);
    // Windows keeps no per-user font folder and no runtime folder.
    case KnownFolder::Font:
    case KnownFolder::Runtime: return fail("unknown path");
  }
  return fail("unknown path");
}

Result<std::string> executable_path() {
  // GetModuleFileNameW does not say how much room it needs: it fills the buffer to the brim
  // and cuts the path short, so the buffer grows until the path fits with its NUL.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::unexpected(last_os_error());
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    if (buffer.size() >= kLongestPath) return std::unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::string> temp_folder() {
  Result<std::wstring> folder = read_sized_text(
      [](wchar_t* buffer, DWORD capacity) { return GetTempPathW(capacity, buffer); });
  if (!folder) return std::unexpected(folder.error());
  // GetTempPathW ends the folder with a backslash; like every other folder the shell reports,
  // this one ends with its name, unless it is a root such as "C:\".
  if (folder->size() > 3 && folder->back() == L'\\') folder->pop_back();
  return narrow(*folder);
}

Result<std::string> current_folder() {
  return as_utf8(read_sized_text(
      [](wchar_t* buffer, DWORD capacity) { return GetCurrentDirectoryW(capacity, buffer); }));
}

}  // namespace keymoor::platform::windows
