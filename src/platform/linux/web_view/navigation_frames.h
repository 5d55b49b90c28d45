#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace keymoor::platform::gtk {

// The frames of one connection to the navigation socket (their layout is in
// web_extension/navigation_wire.h), read from a non-blocking socket within fixed bounds: the
// reader never takes from the socket more than one frame of the current limit beyond the last
// frame it handed over, and one call takes no more than its budget. So a peer that has not yet
// shown the token can make it read no more than the token's own frame, whatever it sends, and
// a peer that sends much cannot keep the main loop to itself.
class FrameReader {
 public:
  enum class Next { Continue, Close };
  enum class Outcome { Open, Closed };
  // Receives each complete frame in order; may change the limit for the frames after it.
  using Handler = std::function<Next(std::string_view frame)>;

  explicit FrameReader(std::uint32_t frame_limit) : limit_(frame_limit) {}

  // The longest frame accepted from the next one on; a longer one closes the connection as
  // soon as its length is read.
  void set_frame_limit(std::uint32_t limit) { limit_ = limit; }

  // Reads at most `budget` bytes of what `fd` holds and hands every complete frame to
  // `handler`. Closed when the peer has closed its end, the socket failed, a frame was longer
  // than the limit or the handler said so; Open otherwise, also when bytes are left in the
  // socket for the next call.
  Outcome read(int fd, std::size_t budget, const Handler& handler);

  // The bytes of an incomplete frame kept between calls.
  std::size_t held_bytes() const { return buffer_.size(); }

 private:
  // Hands over the complete frames at the front of the buffer and removes them.
  Outcome hand_over(const Handler& handler);

  std::uint32_t limit_;
  std::string buffer_;
};

}  // namespace keymoor::platform::gtk
