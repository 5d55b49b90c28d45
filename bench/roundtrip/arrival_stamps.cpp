// Preloaded into the program and into keymoor_bare_bridge by the round-trip benchmark: stamps
// the moment each bridge request reaches the native side, measured the same way in both. Both
// read a protocol request's method first and a posted message's value first, once per request,
// through these two engine functions; each call here writes one record (kind, monotonic time in
// nanoseconds) to the file named by KEYMOOR_ROUNDTRIP_STAMPS and then calls the engine. In a
// loop of sequential calls the gap between two arrivals is one whole round trip as the page
// sees it: page code, engine, native answer, engine, page code.
//
// Two more records split a round trip: the moment the native side hands its answer back to the
// engine (a protocol response, an evaluated script: the program sends its scripts to its
// web-process extension, the bare program has the engine evaluate them). Arrival to answer is
// the native side's share; answer to the next arrival is the engine's, the page's and the
// sender's.
//
// The engine's types are not needed: the functions take and return pointers.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

enum Kind : std::uint64_t { kProtocol = 0, kPosted = 1, kProtocolAnswer = 2, kScriptAnswer = 3 };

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

extern "C" void webkit_uri_scheme_request_finish_with_response(void* request, void* response) {
  using Real = void (*)(void*, void*);
  static const Real real = next<Real>("webkit_uri_scheme_request_finish_with_response");
  stamp(kProtocolAnswer);
  real(request, response);
}

extern "C" void webkit_web_view_evaluate_javascript(void* view, const char* script, long length,
                                                    const char* world, const char* source,
                                                    void* cancellable, void* callback,
                                                    void* data) {
  using Real = void (*)(void*, const char*, long, const char*, const char*, void*, void*, void*);
  static const Real real = next<Real>("webkit_web_view_evaluate_javascript");
  stamp(kScriptAnswer);
  real(view, script, length, world, source, cancellable, callback, data);
}

extern "C" void webkit_web_view_send_message_to_page(void* view, void* message, void* cancellable,
                                                     void* callback, void* data) {
  using Real = void (*)(void*, void*, void*, void*, void*);
  static const Real real = next<Real>("webkit_web_view_send_message_to_page");
  stamp(kScriptAnswer);
  real(view, message, cancellable, callback, data);
}
