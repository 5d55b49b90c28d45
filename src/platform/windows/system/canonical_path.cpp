#include "platform/windows/system/canonical_path.h"

#include <windows.h>

#include <array>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/sized_text.h"

namespace keymoor::platform::windows {
namespace {

constexpr std::wstring_view kVerbatim = L"\\\\?\\";
constexpr std::wstring_view kVerbatimUnc = L"\\\\?\\UNC\\";

wchar_t ascii_upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool equals_ignoring_ascii_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Win32 reads these names as devices in every folder, whatever extension follows them and
// whatever spaces stand before that extension.
bool is_device_name(std::wstring_view part) {
  std::wstring_view stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  static constexpr std::array<std::wstring_view, 4> kPlain = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (std::wstring_view name : kPlain) {
    if (equals_ignoring_ascii_case(stem, name)) return true;
  }
  if (stem.size() != 4) return false;
  const std::wstring_view kind = stem.substr(0, 3);
  if (!equals_ignoring_ascii_case(kind, L"COM") && !equals_ignoring_ascii_case(kind, L"LPT")) {
    return false;
  }
  const wchar_t digit = stem[3];
  // The superscript digits count as well: Win32 maps them to ports 1 to 3.
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
         digit == L'\u00b3';
}

bool plain_spelling_keeps(std::wstring_view part) {
  if (part.empty() || part == L"." || part == L"..") return false;
  if (part.back() == L'.' || part.back() == L' ') return false;
  for (wchar_t c : part) {
    if (c < 0x20 || std::wstring_view(L"/<>:\"|?*").find(c) != std::wstring_view::npos) {
      return false;
    }
  }
  return !is_device_name(part);
}

// Every part between the backslashes of `parts`; a single trailing backslash (a root) is fine.
bool plain_spelling_keeps_all(std::wstring_view parts) {
  if (!parts.empty() && parts.back() == L'\\') parts.remove_suffix(1);
  if (parts.empty()) return true;
  for (;;) {
    const std::size_t end = parts.find(L'\\');
    if (!plain_spelling_keeps(parts.substr(0, end))) return false;
    if (end == std::wstring_view::npos) return true;
    parts.remove_prefix(end + 1);
  }
}

bool is_ascii_letter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

}  // namespace

std::wstring without_verbatim_prefix(std::wstring_view path) {
  std::wstring plain;
  if (path.starts_with(kVerbatimUnc)) {
    const std::wstring_view rest = path.substr(kVerbatimUnc.size());
    const std::size_t server_end = rest.find(L'\\');
    // A share is needed: "\\server" alone is no path Win32 can open.
    if (server_end == std::wstring_view::npos || server_end + 1 == rest.size()) {
      return std::wstring(path);
    }
    if (!plain_spelling_keeps_all(rest)) return std::wstring(path);
    plain = L"\\\\" + std::wstring(rest);
  } else if (path.starts_with(kVerbatim)) {
    const std::wstring_view rest = path.substr(kVerbatim.size());
    if (rest.size() < 3 || !is_ascii_letter(rest[0]) || rest[1] != L':' || rest[2] != L'\\') {
      return std::wstring(path);
    }
    if (!plain_spelling_keeps_all(rest.substr(3))) return std::wstring(path);
    plain = std::wstring(rest);
  } else {
    return std::wstring(path);
  }
  if (plain.size() >= MAX_PATH) return std::wstring(path);
  return plain;
}

Result<std::wstring> canonical_path(const std::wstring& path) {
  Result<std::wstring> full = read_sized_text([&path](wchar_t* buffer, DWORD capacity) {
    return GetFullPathNameW(path.c_str(), capacity, buffer, nullptr);
  });
  if (!full) return full;
  // Attributes are all the handle needs; backup semantics let it name a folder.
  const HANDLE file = CreateFileW(full->c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error());
  Result<std::wstring> final_path = read_sized_text([file](wchar_t* buffer, DWORD capacity) {
    return GetFinalPathNameByHandleW(file, buffer, capacity,
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  CloseHandle(file);
  if (!final_path) return final_path;
  return without_verbatim_prefix(*final_path);
}

}  // namespace keymoor::platform::windows
