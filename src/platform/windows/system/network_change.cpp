// The IP helper's notification functions and types, before anything else: winsock2.h must
// come before windows.h, which this file's own header brings.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

#include "platform/windows/system/network_change.h"

#include <utility>

#include "platform/windows/system/system_function.h"

namespace keymoor::platform::windows {
namespace {

using NotifyIpInterfaceChangeFunction =
    NETIO_STATUS NETIOAPI_API_(ADDRESS_FAMILY family, PIPINTERFACE_CHANGE_CALLBACK callback,
                               PVOID context, BOOLEAN initial_notification, HANDLE* handle);
using CancelMibChangeNotify2Function = NETIO_STATUS NETIOAPI_API_(HANDLE handle);

// Found at run time: where the IP helper lacks them the network is merely not watched, and the
// program still starts.
NotifyIpInterfaceChangeFunction* notify_function() {
  static auto* function =
      system_function<NotifyIpInterfaceChangeFunction>(L"iphlpapi.dll", "NotifyIpInterfaceChange");
  return function;
}
CancelMibChangeNotify2Function* cancel_function() {
  static auto* function =
      system_function<CancelMibChangeNotify2Function>(L"iphlpapi.dll", "CancelMibChangeNotify2");
  return function;
}

}  // namespace

std::unique_ptr<NetworkChangeWatch> NetworkChangeWatch::start(std::shared_ptr<TaskQueue> queue,
                                                              std::function<void()> changed) {
  if (notify_function() == nullptr || cancel_function() == nullptr) return nullptr;
  std::unique_ptr<NetworkChangeWatch> watch(
      new NetworkChangeWatch(std::move(queue), std::move(changed)));
  auto on_change = [](PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
    static_cast<NetworkChangeWatch*>(context)->notice();
  };
  HANDLE handle = nullptr;
  if (notify_function()(AF_UNSPEC, on_change, watch.get(), FALSE, &handle) != NO_ERROR ||
      handle == nullptr) {
    return nullptr;
  }
  watch->notification_ = handle;
  return watch;
}

NetworkChangeWatch::NetworkChangeWatch(std::shared_ptr<TaskQueue> queue,
                                       std::function<void()> changed)
    : queue_(std::move(queue)), changed_(std::move(changed)) {}

NetworkChangeWatch::~NetworkChangeWatch() {
  // Returns once no notice runs any more: only then may this object go.
  if (notification_ != nullptr) (void)cancel_function()(notification_);
}

void NetworkChangeWatch::notice() {
  if (call_pending_.exchange(true)) return;
  (void)queue_->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    call_pending_ = false;
    if (changed_) changed_();
  });
}

}  // namespace keymoor::platform::windows
