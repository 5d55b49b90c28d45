#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "platform/windows/system/canonical_path.h"
#include "platform/windows/system/com_apartment.h"
#include "platform/windows/system/launch_error.h"
#include "platform/windows/system/os_error.h"
#include "platform/windows/system/system.h"
#include "platform/windows/system/text.h"
#include "support/open_target.h"
#include "support/windows_argument.h"

namespace keymoor::platform::windows {
namespace {

// A NUL would end the text early for ShellExecuteExW, which would then open something other
// than what the caller checked.
bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A folder of its own: symbolic links and junctions (name surrogates) lead elsewhere and are
// opened as what they are, while other reparse points (cloud placeholders, deduplicated
// folders) are ordinary folders to the user.
bool is_real_directory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // FindFirstFileW reports the reparse tag but finds nothing for a name that ends in a
  // separator; a root, the only folder that needs one, is never a reparse point. A name that
  // GetFileAttributesW accepted holds no wildcard for it to expand.
  std::wstring name = path;
  while (name.size() > 1 && (name.back() == L'\\' || name.back() == L'/')) name.pop_back();
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return !IsReparseTagNameSurrogate(found.dwReserved0);
}

// Opens a file-manager window on the folder. Every failure only means that the caller falls
// back to ShellExecuteExW, so none is reported.
bool show_in_file_manager(const std::wstring& folder) {
  Result<std::wstring> canonical = canonical_path(folder);
  if (!canonical) return false;
  // The shell's folder objects are apartment-threaded; COM stays initialised on this thread,
  // as what the shell made here may outlive the call.
  enter_com_apartment();
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(canonical->c_str());
  if (list == nullptr) return false;
  PCUITEMID_CHILD selected = list;
  const HRESULT shown = SHOpenFolderAndSelectItems(list, 1, &selected, 0);
  ILFree(list);
  return SUCCEEDED(shown);
}

// One ShellExecuteExW call; nothing of the launched program is kept.
//
// SEE_MASK_FLAG_NO_UI: without it a failure (a missing file, no associated program) shows a
// modal message box and blocks the calling thread, which may be the user-interface thread or a
// worker, until someone dismisses it; the call then returns FALSE with GetLastError() at 0, so
// the caller would report success. SEE_MASK_NOASYNC: the launch may be handed to a background
// activation (DDE, a shell extension); a worker thread can end as soon as this returns, so the
// launch itself, not the launched program, is finished first.
Status shell_execute(const wchar_t* verb, const std::wstring& file,
                     const std::wstring* parameters) {
  enter_com_apartment();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.hwnd = nullptr;
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = parameters != nullptr ? parameters->c_str() : nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return {};
  const DWORD code = GetLastError();
  if (code != ERROR_SUCCESS) return std::unexpected(os_error(code));
  return std::unexpected(
      os_error(launch_error_code(reinterpret_cast<std::intptr_t>(info.hInstApp))));
}

}  // namespace

Status open_default(std::string_view text) {
  if (holds_nul(text)) return std::unexpected(os_error(ERROR_INVALID_PARAMETER));
  const std::wstring file = widen(text);
  // An address is never looked up as a file here. The shell itself, though, may read it as a
  // path relative to the working folder before it takes it for an address (Wine's does), and
  // a path's ".." segments are taken away before any name is looked at, "https:" with them:
  // "https://host/../../Windows" can name a local folder. Such an address is refused rather
  // than left for the shell to open in its local reading.
  switch (support::classify_open_target(text, support::PathStyle::Windows)) {
    case support::OpenTarget::Address:
      if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return fail("not opened: the address also names a local file or folder: " +
                    std::string(text));
      }
      return shell_execute(nullptr, file, nullptr);
    case support::OpenTarget::RelativePath:
      return fail(support::relative_path_refusal(text));
    case support::OpenTarget::AbsolutePath:
      break;
  }
  if (is_real_directory(file)) {
    if (show_in_file_manager(file)) return {};
    return shell_execute(L"explore", file, nullptr);
  }
  return shell_execute(nullptr, file, nullptr);
}

Status open_with(std::string_view text, std::string_view program) {
  if (holds_nul(text) || holds_nul(program)) {
    return std::unexpected(os_error(ERROR_INVALID_PARAMETER));
  }
  // The program would resolve a relative path against the working folder it inherits.
  if (support::classify_open_target(text, support::PathStyle::Windows) ==
      support::OpenTarget::RelativePath) {
    return fail(support::relative_path_refusal(text));
  }
  const std::wstring parameters = widen(support::quote_windows_argument(text));
  return shell_execute(nullptr, widen(program), &parameters);
}

}  // namespace keymoor::platform::windows
