// Preloaded into the program and into keymoor_bare_bridge by the round-trip benchmark: stamps
// the moment each bridge request reaches the native side, measured the same way in both. Both
// read a protocol request's method first and a posted message's value first, once per request,
// through these two engine functions; each call here writes one record (kind, monotonic time in
// nanoseconds) to the file named by KEYMOOR_ROUNDTRIP_STAMPS and then calls the engine. In a
// loop of sequential calls the gap between two arrivals is one whole round trip as the page
// sees it: page code, engine, native answer, engine, page code.
//
// The engine's types are not needed: the functions take and return pointers.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

enum Kind : std::uint64_t { kProtocol = 0, kPosted = 1 };

void stamp(Kind kind) {
  static const int fd = [] {
    const char* path = std::getenv("KEYMOOR_ROUNDTRIP_STAMPS");
    return path != nullptr ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }();
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t record[2] = {
      kind, static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
                static_cast<std::uint64_t>(now.tv_nsec)};
  // One write per record, so that a process ended by a signal loses none.
  (void)!write(fd, record, sizeof record);
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" const char* webkit_uri_scheme_request_get_http_method(void* request) {
  using Real = const char* (*)(void*);
  static const Real real = next<Real>("webkit_uri_scheme_request_get_http_method");
  stamp(kProtocol);
  return real(request);
}

extern "C" void* webkit_javascript_result_get_js_value(void* result) {
  using Real = void* (*)(void*);
  static const Real real = next<Real>("webkit_javascript_result_get_js_value");
  stamp(kPosted);
  return real(result);
}
