#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>
#include <bit>
#include <climits>

#include "platform/windows/system/os_error.h"
#include "platform/windows/system/system.h"

namespace keymoor::platform::windows {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

// ProcessPrng is the generator the system's own BCryptGenRandom draws from, without its
// provider look-up and without a size limit. It lives in bcryptprimitives.dll from Windows 10
// on, which no import library describes, so it is looked up once; the module stays loaded for
// the life of the process. Wine 8 has no bcryptprimitives.dll: there the fallback runs.
ProcessPrngFunction process_prng() {
  static const ProcessPrngFunction function = []() -> ProcessPrngFunction {
    // Only the system folder: a bcryptprimitives.dll beside the program must never be loaded.
    const HMODULE module =
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    const FARPROC found = GetProcAddress(module, "ProcessPrng");
    if (found == nullptr) {
      FreeLibrary(module);
      return nullptr;
    }
    return std::bit_cast<ProcessPrngFunction>(found);
  }();
  return function;
}

Status system_preferred_random(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t chunk = std::min<std::size_t>(out.size(), ULONG_MAX);
    const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(chunk),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return std::unexpected(os_error(RtlNtStatusToDosError(status)));
    out = out.subspan(chunk);
  }
  return {};
}

}  // namespace

Status random_bytes(std::span<std::uint8_t> out) {
  if (out.empty()) return {};
  // ProcessPrng is documented never to fail; should it say otherwise, the other road is tried.
  if (const ProcessPrngFunction prng = process_prng();
      prng != nullptr && prng(out.data(), out.size())) {
    return {};
  }
  return system_preferred_random(out);
}

}  // namespace keymoor::platform::windows
