#include "bridge/dispatch/argument_release.h"

#include <utility>
#include <vector>

#include "bridge/json_text.h"

namespace keymoor::bridge {

bool holds_more_values_than(const nlohmann::json& value, std::size_t limit) {
  std::size_t counted = 0;
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    const nlohmann::json* current = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    // A container's size is known at once, so a large array answers before its members are
    // looked at.
    counted += current->size();
    if (counted > limit) return true;
    for (const nlohmann::json& member : *current) {
      if (member.is_structured()) pending.push_back(&member);
    }
  }
  return false;
}

void release_arguments(WorkerPool& pool, std::variant<nlohmann::json, Bytes>& body) {
  auto* tree = std::get_if<nlohmann::json>(&body);
  if (tree == nullptr) return;  // bytes are one block, freed at once wherever they go
  if (holds_more_values_than(*tree, kValuesReleasedOnPool)) {
    // Refused once the pool has shut down: the task is dropped unrun, and the tree goes with it
    // here.
    (void)pool.submit([moved = std::move(*tree)]() mutable { release_json(moved); });
    *tree = nullptr;
    return;
  }
  release_json(*tree);
}

}  // namespace keymoor::bridge
