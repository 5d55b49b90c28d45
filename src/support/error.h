#pragma once

#include <expected>
#include <string>
#include <utility>

namespace keymoor {

// An error carries the exact text that a page or the standard-error stream shows.
struct [[nodiscard]] Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace keymoor
