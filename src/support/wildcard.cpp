#include "support/wildcard.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace keymoor {
namespace {

struct ParsedSet {
  std::bitset<256> members;
  std::size_t end = 0;  // index just past the closing "]"
};

// Parses the set that opens at pattern[open]. Nothing when no "]" closes it, in which case
// the "[" stands for itself and the characters after it keep their usual meaning.
Result<std::optional<ParsedSet>> parse_set(std::string_view pattern, std::size_t open) {
  std::size_t first = open + 1;
  const bool negated = first < pattern.size() && pattern[first] == '!';
  if (negated) ++first;
  // A "]" in the first place is a member, so the search for the closing one starts after it.
  const std::size_t close = pattern.find(']', first + 1);
  if (first >= pattern.size() || close == std::string_view::npos) {
    return std::optional<ParsedSet>{};
  }
  ParsedSet set;
  std::size_t i = first;
  while (i < close) {
    const auto low = static_cast<unsigned char>(pattern[i]);
    if (i + 2 < close && pattern[i + 1] == '-') {
      const auto high = static_cast<unsigned char>(pattern[i + 2]);
      if (high < low) {
        return fail("invalid range `" + std::string(pattern.substr(i, 3)) +
                    "` in wildcard pattern `" + std::string(pattern) + "`");
      }
      for (unsigned c = low; c <= high; ++c) set.members.set(c);
      i += 3;
    } else {
      set.members.set(low);
      ++i;
    }
  }
  if (negated) set.members.flip();
  set.end = close + 1;
  return set;
}

}  // namespace

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  WildcardPattern compiled;
  compiled.text_ = std::string(pattern);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '*') {
      // A run of stars matches what one star matches.
      if (compiled.tokens_.empty() || compiled.tokens_.back().kind != TokenKind::Star) {
        compiled.tokens_.push_back({TokenKind::Star});
      }
      ++i;
    } else if (c == '?') {
      compiled.tokens_.push_back({TokenKind::AnyByte});
      ++i;
    } else if (c == '[') {
      Result<std::optional<ParsedSet>> set = parse_set(pattern, i);
      if (!set) return std::unexpected(set.error());
      if (*set) {
        compiled.tokens_.push_back(
            {TokenKind::Set, 0, static_cast<std::uint32_t>(compiled.sets_.size())});
        compiled.sets_.push_back((*set)->members);
        i = (*set)->end;
      } else {
        compiled.tokens_.push_back({TokenKind::Byte, '['});
        ++i;
      }
    } else {
      compiled.tokens_.push_back({TokenKind::Byte, static_cast<unsigned char>(c)});
      ++i;
    }
  }
  return compiled;
}

bool WildcardPattern::token_matches(const Token& token, unsigned char byte) const {
  switch (token.kind) {
    case TokenKind::Byte:
      return token.byte == byte;
    case TokenKind::AnyByte:
      return true;
    case TokenKind::Set:
      return sets_[token.set_index].test(byte);
    case TokenKind::Star:
      break;
  }
  return false;
}

bool WildcardPattern::matches(std::string_view label) const {
  std::size_t t = 0;  // next token
  std::size_t l = 0;  // next label byte
  // Where to resume after a mismatch: the token after the last star, and the label position
  // that star's run ends at. Moving back further never helps: whatever an earlier star could
  // absorb, the later star can absorb as well.
  std::optional<std::pair<std::size_t, std::size_t>> resume;
  while (l < label.size()) {
    if (t < tokens_.size() && tokens_[t].kind == TokenKind::Star) {
      ++t;
      resume.emplace(t, l);
    } else if (t < tokens_.size() &&
               token_matches(tokens_[t], static_cast<unsigned char>(label[l]))) {
      ++t;
      ++l;
    } else if (resume) {
      // Let the last star swallow one more byte and try again from there.
      t = resume->first;
      l = ++resume->second;
    } else {
      return false;
    }
  }
  while (t < tokens_.size() && tokens_[t].kind == TokenKind::Star) ++t;
  return t == tokens_.size();
}

}  // namespace keymoor
