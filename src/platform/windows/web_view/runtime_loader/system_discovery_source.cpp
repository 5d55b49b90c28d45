#include "platform/windows/web_view/runtime_loader/system_discovery_source.h"

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "platform/windows/system/sized_text.h"
#include "platform/windows/system/system.h"
#include "platform/windows/system/system_function.h"
#include "platform/windows/system/text.h"

namespace keymoor::platform::windows {
namespace {

std::optional<std::string> environment_text(std::string_view name) {
  const std::wstring wide_name = widen(name);
  Result<std::wstring> value = read_sized_text([&](wchar_t* buffer, DWORD capacity) {
    return GetEnvironmentVariableW(wide_name.c_str(), buffer, capacity);
  });
  if (!value) return std::nullopt;
  return narrow(*value);
}

std::optional<std::string> registry_text(RegistryHive hive, RegistryView view,
                                         std::string_view key_name, std::string_view value_name) {
  HKEY root = hive == RegistryHive::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const REGSAM wow = view == RegistryView::Updater32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, widen(key_name).c_str(), 0, KEY_QUERY_VALUE | wow, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring wide_value = widen(value_name);
  std::optional<std::string> text;
  // The value can change between the size query and the read: a few rounds, then give up.
  for (int attempt = 0; attempt < 4 && !text; ++attempt) {
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, wide_value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
      break;
    }
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(key, nullptr, wide_value.c_str(),
                                        RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr,
                                        buffer.data(), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    text = narrow(buffer);
  }
  RegCloseKey(key);
  return text;
}

bool file_exists(std::string_view path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> product_version(std::string_view path) {
  const std::wstring file = widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> record(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return std::nullopt;
  // The string table of US English, Unicode: where runtime libraries keep their version
  // texts, as far as known; another table is not searched.
  wchar_t* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(record.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                      reinterpret_cast<void**>(&text), &length) ||
      text == nullptr || length == 0) {
    return std::nullopt;
  }
  return narrow(std::wstring_view(text, wcsnlen(text, length)));
}

// An id the program set for itself with SetCurrentProcessExplicitAppUserModelID; Keymoor sets
// none today, but policies would name it first if it did.
std::optional<std::string> explicit_application_id() {
  using Function = HRESULT WINAPI(PWSTR*);
  auto* get = system_function<Function>(L"shell32.dll", "GetCurrentProcessExplicitAppUserModelID");
  if (get == nullptr) return std::nullopt;
  PWSTR id = nullptr;
  std::optional<std::string> result;
  if (SUCCEEDED(get(&id)) && id != nullptr && id[0] != L'\0') result = narrow(id);
  if (id != nullptr) CoTaskMemFree(id);
  return result;
}

}  // namespace

DiscoverySource system_discovery_source() {
  DiscoverySource source;
  source.environment = environment_text;
  source.registry_text = registry_text;
  source.file_exists = file_exists;
  source.product_version = product_version;
  if (auto id = explicit_application_id()) source.application_ids.push_back(std::move(*id));
  // Without its own path the process cannot be addressed by name, and relative folders have
  // nothing to be relative to: both stay empty, and only absolute settings work.
  if (Result<std::string> path = executable_path()) {
    const std::size_t cut = path->find_last_of('\\');
    const std::string name = cut == std::string::npos ? *path : path->substr(cut + 1);
    source.application_ids.push_back(name);
    source.executable_folder = cut == std::string::npos ? std::string() : path->substr(0, cut);
    const std::size_t dot = name.find_last_of('.');
    source.executable_stem = dot == std::string::npos ? name : name.substr(0, dot);
  }
  return source;
}

}  // namespace keymoor::platform::windows
