/*
 * Drives a FrameReader over a real socket pair, with the test writing as the peer and then calling
 * read on the other end. The read helper records each frame handed over and how many bytes the
 * socket still held at that moment, so the tests can tell what was taken as well as what was
 * delivered. Many cases start with a frame limit of the token's length, which prove_token raises
 * once the first frame matches. Others cover the budget of one call, split frames, and how a
 * connection ends.
 */
#include "platform/linux/web_view/navigation_frames.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/web_view/web_extension/navigation_wire.h"

namespace keymoor::platform::gtk {
namespace {

using Next = FrameReader::Next;
using Outcome = FrameReader::Outcome;

// Far above what any test sends, so the budget never ends a read unless a test sets its own.
constexpr std::size_t unlimited = 1u << 30;
const std::string token = "0123456789abcdef";  // the shell's token is hex as well
const auto token_bytes = static_cast<std::uint32_t>(token.size());

// The header takes four bytes, which is why the tests get a payload back with substr(4) and why a
// framed token is 16 + 4 = 20 bytes.
std::string frame(const std::string& payload) {
  std::string out;
  wire::append_frame_header(out, payload.size());
  return out + payload;
}

// A header can announce a length with no such payload behind it, so a 4 GiB claim costs the test
// nothing.
std::string header_only(std::uint32_t length) {
  std::string out;
  wire::append_frame_header(out, length);
  return out;
}

// The reader's end of a connected pair of stream sockets, and the peer's.
class FrameReaderTest : public ::testing::Test {
 protected:
  // Non-blocking ends let a read of a drained socket return instead of hanging the test, which
  // runs both sides on one thread.
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends));
    mine_ = ends[0];
    peer_ = ends[1];
  }
  void TearDown() override {
    close(mine_);
    if (peer_ >= 0) close(peer_);
  }

  // Nothing reads while this writes, so all the bytes must fit in the socket's buffer; a short
  // write fails the assertion.
  void send_from_peer(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(peer_, bytes.data(), bytes.size()));
  }
  void close_peer() {
    close(peer_);
    // Marks the descriptor as closed so that TearDown does not close the same number twice.
    peer_ = -1;
  }
  // What is still in the socket, not yet taken by the reader.
  std::size_t unread() const {
    int bytes = 0;
    EXPECT_EQ(0, ioctl(mine_, FIONREAD, &bytes));
    return static_cast<std::size_t>(bytes);
  }

  // Reads, recording every frame handed over and what the socket held at that moment; `answer`
  // gets each frame with its place in the connection.
  using Answer = Next (*)(FrameReader&, const std::string& frame, std::size_t index);
  // The index given to the answer is the frame's place in frames_, so a test that opens a second
  // connection must clear frames_ first, or prove_token would take the new token for a later
  // frame.
  Outcome read(FrameReader& reader, std::size_t budget = unlimited, Answer answer = nullptr) {
    return reader.read(mine_, budget, [&](std::string_view payload) {
      // The payload arrives as a view, so a copy is kept for the checks made after the read
      // returns.
      frames_.emplace_back(payload);
      unread_at_frame_.push_back(unread());
      if (answer == nullptr) return Next::Continue;
      return answer(reader, frames_.back(), frames_.size() - 1);
    });
  }

  int mine_ = -1;
  int peer_ = -1;
  std::vector<std::string> frames_;
  std::vector<std::size_t> unread_at_frame_;
};

// What the shell does: the first frame must be the token, which lifts the limit for the rest.
Next prove_token(FrameReader& reader, const std::string& payload, std::size_t index) {
  if (index > 0) return Next::Continue;
  if (payload != token) return Next::Close;
  // Called from within the handler, while the reader is still in its read; the next frame in that
  // same call is already judged by the new limit.
  reader.set_frame_limit(wire::max_frame_bytes);
  return Next::Continue;
}

TEST_F(FrameReaderTest, BeforeTheTokenNothingPastItsFrameIsRead) {
  const std::string question = frame(std::string(8, '\0') + "http://keymoor.test/");
  send_from_peer(frame(token) + question);
  FrameReader reader(token_bytes);
  EXPECT_EQ(Outcome::Open, read(reader, unlimited, prove_token));
  EXPECT_EQ((std::vector<std::string>{token, question.substr(4)}), frames_);
  // When the token was handed over, the question was still all in the socket.
  EXPECT_EQ((std::vector<std::size_t>{question.size(), 0}), unread_at_frame_);
  EXPECT_EQ(0u, reader.held_bytes());
}

TEST_F(FrameReaderTest, AFirstFrameLongerThanTheTokenClosesWithinTheTokensFrame) {
  // One byte too many, 32 MiB, and the largest value the length field can hold, where adding the
  // header's size in 32 bits would wrap around.
  const std::uint32_t lengths[] = {token_bytes + 1, 32u << 20,
                                   0xffffffffu};
  for (std::uint32_t length : lengths) {
    SCOPED_TRACE(length);
    // The fixture makes one socket pair per test, so each row replaces it; otherwise unread bytes
    // of the closed connection would reach the next reader.
    TearDown();
    SetUp();
    frames_.clear();
    const std::string sent = header_only(length) + std::string(64, 'x');
    send_from_peer(sent);
    FrameReader reader(token_bytes);
    EXPECT_EQ(Outcome::Closed, read(reader, unlimited, prove_token));
    EXPECT_TRUE(frames_.empty());
    // No more was taken than the bytes of a frame holding the token.
    EXPECT_EQ(sent.size() - frame(token).size(), unread());
  }
}

TEST_F(FrameReaderTest, AWrongTokenOfTheRightLengthClosesWithoutReadingOn) {
  const std::string wrong(token.size(), 'f');
  const std::string rest = frame("more");
  send_from_peer(frame(wrong) + rest);
  FrameReader reader(token_bytes);
  EXPECT_EQ(Outcome::Closed, read(reader, unlimited, prove_token));
  EXPECT_EQ(std::vector<std::string>{wrong}, frames_);
  EXPECT_EQ(rest.size(), unread());
}

TEST_F(FrameReaderTest, TheLimitAppliesFromTheFrameAfterItWasRaised) {
  // 17 bytes of payload, one over the starting limit, so this frame passes only if the limit was
  // raised.
  const std::string long_frame = frame(std::string(token.size() + 1, 'y'));
  struct Case {
    const char* name;
    Answer answer;
    Outcome outcome;
    std::size_t frames;
  };
  const Case cases[] = {
      {"raised after the token", prove_token, Outcome::Open, 2},
      {"left as it was",
       [](FrameReader&, const std::string&, std::size_t) { return Next::Continue; },
       Outcome::Closed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    frames_.clear();
    send_from_peer(frame(token) + long_frame);
    FrameReader reader(token_bytes);
    EXPECT_EQ(c.outcome, read(reader, unlimited, c.answer));
    EXPECT_EQ(c.frames, frames_.size());
  }
}

TEST_F(FrameReaderTest, OneCallReadsNoMoreThanItsBudget) {
  FrameReader reader(wire::max_frame_bytes);
  const std::string payload(40 * 1024, 'p');
  const std::string one = frame(payload);
  send_from_peer(one + one + one);
  const std::size_t budget = 64 * 1024;

  EXPECT_EQ(Outcome::Open, read(reader, budget));
  // Each frame is 40964 bytes, 122892 in all. The first call takes 65536, which leaves 57356 in
  // the socket and 24572 bytes of the second frame held in the reader.
  EXPECT_EQ(3 * one.size() - budget, unread());
  EXPECT_EQ(1u, frames_.size());
  EXPECT_EQ(budget - one.size(), reader.held_bytes());  // the start of the second frame

  // The 57356 bytes left are within a fresh budget, so this call completes the second frame from
  // the held part and delivers the third.
  EXPECT_EQ(Outcome::Open, read(reader, budget));
  EXPECT_EQ(0u, unread());
  EXPECT_EQ(3u, frames_.size());
  EXPECT_EQ(0u, reader.held_bytes());
  for (const std::string& got : frames_) EXPECT_EQ(payload, got);
}

TEST_F(FrameReaderTest, AFrameSplitAcrossWritesIsHandedOverWhole) {
  FrameReader reader(wire::max_frame_bytes);
  const std::string whole = frame(std::string(8, '\1') + "http://keymoor.test/vault");
  send_from_peer(whole.substr(0, 2));  // not even the whole length yet
  EXPECT_EQ(Outcome::Open, read(reader));
  send_from_peer(whole.substr(2, 10));
  EXPECT_EQ(Outcome::Open, read(reader));
  EXPECT_TRUE(frames_.empty());
  // The full four-byte header and eight bytes of payload, kept between calls.
  EXPECT_EQ(12u, reader.held_bytes());
  send_from_peer(whole.substr(12));
  EXPECT_EQ(Outcome::Open, read(reader));
  EXPECT_EQ(std::vector<std::string>{whole.substr(4)}, frames_);
  EXPECT_EQ(0u, reader.held_bytes());
}

TEST_F(FrameReaderTest, AnEmptySocketLeavesTheConnectionOpen) {
  FrameReader reader(token_bytes);
  EXPECT_EQ(Outcome::Open, read(reader));
  EXPECT_TRUE(frames_.empty());
}

TEST_F(FrameReaderTest, TheHandlerCanCloseAndLaterFramesAreNotHandedOver) {
  FrameReader reader(wire::max_frame_bytes);
  send_from_peer(frame("first") + frame("second"));
  EXPECT_EQ(Outcome::Closed,
            read(reader, unlimited,
                 [](FrameReader&, const std::string&, std::size_t) { return Next::Close; }));
  // The second frame was already sent and may have been read along with the first, yet the close
  // must keep it from the handler.
  EXPECT_EQ(std::vector<std::string>{"first"}, frames_);
}

TEST_F(FrameReaderTest, ThePeerClosingEndsTheConnectionAfterItsCompleteFrames) {
  struct Case {
    const char* name;
    std::string sent;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"after a whole frame", frame("last"), {"last"}},
      {"within a frame", frame("last").substr(0, 6), {}},
      {"with nothing sent", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    frames_.clear();
    if (!c.sent.empty()) send_from_peer(c.sent);
    // Closing before the first read puts the data and the end of the stream in the socket
    // together, so one call must deliver the frame and still report Closed.
    close_peer();
    FrameReader reader(wire::max_frame_bytes);
    EXPECT_EQ(Outcome::Closed, read(reader));
    EXPECT_EQ(c.frames, frames_);
  }
}

}  // namespace
}  // namespace keymoor::platform::gtk
