#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "bridge/page_limits.h"
#include "support/error.h"

namespace keymoor::app {

// Names one object in a web view's resource table.
using ResourceId = std::uint32_t;

// What pages create and refer to by id: images, menus and menu items, tray icons.
class Resource {
 public:
  virtual ~Resource() = default;
};

// "The resource id N is invalid."
std::string invalid_resource_text(ResourceId id);

// The objects one web view created or looked up, by id, and the limits on what its pages may
// hold. One lock, held only for a lookup, an insert or a removal; ids are unique within the
// table and never reused while it lives.
class ResourceTable {
 public:
  // A table with limits of its own.
  ResourceTable() : ResourceTable(std::make_shared<bridge::PageLimits>()) {}
  explicit ResourceTable(std::shared_ptr<bridge::PageLimits> limits) : limits_(std::move(limits)) {}

  // Any thread. The limits of the web view, which outlive the table while anything charged to
  // them is still held.
  bridge::PageLimits& limits() const { return *limits_; }
  const std::shared_ptr<bridge::PageLimits>& shared_limits() const { return limits_; }

  ResourceId add(std::shared_ptr<Resource> resource);
  // The object under `id`, or the invalid-id error.
  Result<std::shared_ptr<Resource>> get(ResourceId id) const;
  // The object under `id` when it is a T; the invalid-id error otherwise.
  template <class T>
  Result<std::shared_ptr<T>> get_as(ResourceId id) const {
    Result<std::shared_ptr<Resource>> found = get(id);
    if (!found) return std::unexpected(found.error());
    auto typed = std::dynamic_pointer_cast<T>(*found);
    if (!typed) return fail(invalid_resource_text(id));
    return typed;
  }
  // The id of the first object, in id order, that `matches`; nullopt when none does.
  std::optional<ResourceId> find(const std::function<bool(const Resource&)>& matches) const;
  // The id under which `resource` is held, adding it when it is not yet in the table.
  ResourceId id_of(const std::shared_ptr<Resource>& resource);
  // Removes the object; fails with the invalid-id error when there is none.
  Status close(ResourceId id);

 private:
  ResourceId add_locked(std::shared_ptr<Resource> resource);
  void forget_id_locked(const Resource* resource, ResourceId id);

  // Where an object is held: the id id_of answers, and how many ids hold it.
  struct Held {
    ResourceId id = 0;
    std::size_t times = 0;
  };

  const std::shared_ptr<bridge::PageLimits> limits_;
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  // The id of each object held, so that naming an object costs a lookup however many there are.
  std::unordered_map<const Resource*, Held> ids_;
  ResourceId next_id_ = 1;
};

}  // namespace keymoor::app
