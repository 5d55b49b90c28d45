#include "platform/linux/web_view/navigation_frames.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keymoor::platform::gtk {
namespace {

constexpr std::size_t header_bytes = sizeof(std::uint32_t);

}  // namespace

FrameReader::Outcome FrameReader::read(int fd, std::size_t budget, const Handler& handler) {
  std::size_t taken = 0;
  while (taken < budget) {
    // The buffer holds the start of one frame at most (complete ones are handed over at once,
    // longer ones refused), so this never reaches past the end of the longest frame allowed.
    const std::size_t frame_end = header_bytes + limit_;
    if (buffer_.size() >= frame_end) return Outcome::Closed;  // unreachable, for the reason above
    const std::size_t want = std::min(budget - taken, frame_end - buffer_.size());
    const std::size_t held = buffer_.size();
    buffer_.resize(held + want);
    const ssize_t n = recv(fd, buffer_.data() + held, want, 0);
    buffer_.resize(held + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return Outcome::Closed;  // the peer ended or the socket failed
    taken += static_cast<std::size_t>(n);
    if (hand_over(handler) == Outcome::Closed) return Outcome::Closed;
  }
  // A long frame once read leaves a large allocation behind; an idle connection keeps none.
  if (buffer_.empty()) buffer_.shrink_to_fit();
  return Outcome::Open;
}

FrameReader::Outcome FrameReader::hand_over(const Handler& handler) {
  std::size_t offset = 0;
  Outcome outcome = Outcome::Open;
  while (buffer_.size() - offset >= header_bytes) {
    std::uint32_t length = 0;
    std::memcpy(&length, buffer_.data() + offset, header_bytes);
    if (length > limit_) {
      outcome = Outcome::Closed;
      break;
    }
    if (buffer_.size() - offset - header_bytes < length) break;
    const std::string_view frame = std::string_view(buffer_).substr(offset + header_bytes, length);
    offset += header_bytes + length;
    if (handler(frame) == Next::Close) {
      outcome = Outcome::Closed;
      break;
    }
  }
  buffer_.erase(0, offset);
  return outcome;
}

}  // namespace keymoor::platform::gtk
