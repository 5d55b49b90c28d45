#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"

namespace keymoor::support {

class QuotaShare;

// How much of something one owner may hold at once: bytes, objects, calls. Units are taken as
// shares, and a share gives its units back when it goes, so whatever ends the thing it pays
// for (a close, a failure halfway through a command, the end of the process) returns them with
// no further word. Any thread: the count is one atomic, and no number of threads taking at once
// can carry it past the limit. Quotas live in shared pointers, which shares keep alive.
class Quota : public std::enable_shared_from_this<Quota> {
 public:
  // `refusal` is the whole text that a take the limit refuses fails with.
  static std::shared_ptr<Quota> create(std::size_t limit, std::string refusal);
  Quota(const Quota&) = delete;
  Quota& operator=(const Quota&) = delete;

  // A share of `units`, or the refusal when fewer than that are left.
  Result<QuotaShare> take(std::size_t units);
  // A share of no units yet, to grow as its holder grows.
  QuotaShare share();

  std::size_t limit() const { return limit_; }
  std::size_t used() const { return used_.load(std::memory_order_relaxed); }
  const std::string& refusal() const { return refusal_; }

 private:
  friend class QuotaShare;
  Quota(std::size_t limit, std::string refusal) : limit_(limit), refusal_(std::move(refusal)) {}
  bool take_units(std::size_t units);
  void give_back(std::size_t units);

  const std::size_t limit_;
  const std::string refusal_;
  std::atomic<std::size_t> used_{0};
};

// Units held from one quota; empty when made by default or moved from. Not itself shared
// between threads: whoever holds it changes it, under that holder's own lock if it needs one.
class QuotaShare {
 public:
  QuotaShare() = default;
  QuotaShare(QuotaShare&& other) noexcept;
  QuotaShare& operator=(QuotaShare&& other) noexcept;
  ~QuotaShare();

  // Takes `units` more from the same quota; on a refusal the share stays as it was. An empty
  // share has no quota to take from and refuses nothing.
  Status grow(std::size_t units);
  // Gives `units` back, no more than the share holds.
  void shrink(std::size_t units);
  std::size_t units() const { return units_; }

 private:
  friend class Quota;
  QuotaShare(std::shared_ptr<Quota> quota, std::size_t units)
      : quota_(std::move(quota)), units_(units) {}

  std::shared_ptr<Quota> quota_;
  std::size_t units_ = 0;
};

// "too many <things> for this page (limit <limit>)", the refusal of a quota that counts things.
std::string too_many_text(std::string_view things, std::size_t limit);

}  // namespace keymoor::support
