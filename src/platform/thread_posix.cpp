/*
 * Passes the caller's function by address to a new pthread with the requested stack size, then
 * joins it; an error number from the setup or start comes back as a failed Status.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace keymoor::platform {
namespace {

void* run_work(void* argument) {
  (*static_cast<std::function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return fail(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
  }
  pthread_t thread;
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    return fail(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
  }
  // `run_work` reaches `work` through a pointer into this call's frame, so returning before the
  // join would leave it dangling.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace keymoor::platform
