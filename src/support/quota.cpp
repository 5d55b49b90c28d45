/*
 * Counts held units in one atomic and ties their return to the life of a share. A take or a grow
 * goes through take_units, which adds the whole amount or nothing; shrink, move assignment and the
 * destructor hand units back through give_back.
 */
#include "support/quota.h"

#include <algorithm>
#include <utility>

namespace keymoor::support {

std::shared_ptr<Quota> Quota::create(std::size_t limit, std::string refusal) {
  return std::shared_ptr<Quota>(new Quota(limit, std::move(refusal)));
}

Result<QuotaShare> Quota::take(std::size_t units) {
  if (!take_units(units)) return fail(refusal_);
  return QuotaShare(shared_from_this(), units);
}

QuotaShare Quota::share() { return QuotaShare(shared_from_this(), 0); }

bool Quota::take_units(std::size_t units) {
  std::size_t used = used_.load(std::memory_order_relaxed);
  do {
    // Adding to `used` could wrap; this subtraction cannot, as the count stays within the limit.
    // With limit 10 and 8 used, 3 is refused because 3 > 2.
    if (units > limit_ - used) return false;
  } while (!used_.compare_exchange_weak(used, used + units, std::memory_order_relaxed));
  return true;
}

void Quota::give_back(std::size_t units) { used_.fetch_sub(units, std::memory_order_relaxed); }

QuotaShare::QuotaShare(QuotaShare&& other) noexcept
    : quota_(std::move(other.quota_)), units_(std::exchange(other.units_, 0)) {}

QuotaShare& QuotaShare::operator=(QuotaShare&& other) noexcept {
  if (this != &other) {
    if (quota_) quota_->give_back(units_);
    quota_ = std::move(other.quota_);
    units_ = std::exchange(other.units_, 0);
  }
  return *this;
}

QuotaShare::~QuotaShare() {
  if (quota_) quota_->give_back(units_);
}

Status QuotaShare::grow(std::size_t units) {
  if (!quota_) return {};
  if (!quota_->take_units(units)) return fail(quota_->refusal_);
  units_ += units;
  return {};
}

void QuotaShare::shrink(std::size_t units) {
  units = std::min(units, units_);
  if (quota_) quota_->give_back(units);
  units_ -= units;
}

std::string too_many_text(std::string_view things, std::size_t limit) {
  return "too many " + std::string(things) + " for this page (limit " + std::to_string(limit) +
         ")";
}

}  // namespace keymoor::support
