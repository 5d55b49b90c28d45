#pragma once

#include <cstdint>
#include <string>

namespace keymoor::bridge {

// One top-level document of a web view: the web view's label and the document's generation,
// which is 0 before the first document and grows by one each time a new document commits in
// that web view. What the shell sends to a document (replies, channel messages, event
// deliveries) and what it parks for one (queued channel bodies) carries this, so that nothing
// meant for one document ever reaches the next one the web view shows.
struct DocumentRef {
  std::string label;
  std::uint64_t generation = 0;

  friend bool operator==(const DocumentRef&, const DocumentRef&) = default;
};

}  // namespace keymoor::bridge
