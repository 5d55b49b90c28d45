#include "app/resource_table.h"

#include <utility>

namespace keymoor::app {

std::string invalid_resource_text(ResourceId id) {
  return "The resource id " + std::to_string(id) + " is invalid.";
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  return add_locked(std::move(resource));
}

ResourceId ResourceTable::add_locked(std::shared_ptr<Resource> resource) {
  // Ids count up and skip any still in use, so a closed id is not handed out again until the
  // 32-bit counter has gone all the way round.
  while (next_id_ == 0 || resources_.contains(next_id_)) ++next_id_;
  const ResourceId id = next_id_++;
  // An object added twice is named by id_of with the first id it was given.
  ++ids_.try_emplace(resource.get(), Held{id, 0}).first->second.times;
  resources_.emplace(id, std::move(resource));
  return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::get(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(id);
  if (it == resources_.end()) return fail(invalid_resource_text(id));
  return it->second;
}

std::optional<ResourceId> ResourceTable::find(
    const std::function<bool(const Resource&)>& matches) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, resource] : resources_) {
    if (matches(*resource)) return id;
  }
  return std::nullopt;
}

ResourceId ResourceTable::id_of(const std::shared_ptr<Resource>& resource) {
  std::lock_guard lock(mutex_);
  if (auto known = ids_.find(resource.get()); known != ids_.end()) return known->second.id;
  return add_locked(resource);
}

Status ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> closed;  // let go after the lock: it may hold much
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(id);
    if (it == resources_.end()) return fail(invalid_resource_text(id));
    closed = std::move(it->second);
    resources_.erase(it);
    forget_id_locked(closed.get(), id);
  }
  return {};
}

void ResourceTable::forget_id_locked(const Resource* resource, ResourceId id) {
  auto known = ids_.find(resource);
  if (known == ids_.end()) return;
  if (--known->second.times == 0) {
    ids_.erase(known);
    return;
  }
  if (known->second.id != id) return;
  // Still held under another id: the first of those names it from now on.
  for (const auto& [other, held] : resources_) {
    if (held.get() == resource) {
      known->second.id = other;
      return;
    }
  }
}

}  // namespace keymoor::app
