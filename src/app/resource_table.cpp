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
  for (const auto& [id, held] : resources_) {
    if (held == resource) return id;
  }
  return add_locked(resource);
}

Status ResourceTable::close(ResourceId id) {
  std::lock_guard lock(mutex_);
  if (resources_.erase(id) == 0) return fail(invalid_resource_text(id));
  return {};
}

}  // namespace keymoor::app
