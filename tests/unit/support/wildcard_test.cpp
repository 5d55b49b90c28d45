#include "support/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace keymoor {
namespace {

struct MatchRow {
  std::string_view pattern;
  std::vector<std::string_view> matching;
  std::vector<std::string_view> not_matching;
};

void check_rows(const std::vector<MatchRow>& rows) {
  for (const MatchRow& row : rows) {
    SCOPED_TRACE(std::string("pattern ") + std::string(row.pattern));
    Result<WildcardPattern> pattern = WildcardPattern::compile(row.pattern);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->text(), row.pattern);
    for (std::string_view label : row.matching) {
      EXPECT_TRUE(pattern->matches(label)) << "label " << label;
    }
    for (std::string_view label : row.not_matching) {
      EXPECT_FALSE(pattern->matches(label)) << "label " << label;
    }
  }
}

TEST(WildcardPattern, LiteralsMatchTheWholeLabelCaseSensitively) {
  check_rows({
      {"main", {"main"}, {"Main", "MAIN", "mai", "mainx", "xmain", "", "main "}},
      {"", {""}, {"a"}},
      {"a\\b", {"a\\b"}, {"ab", "a\\\\b"}},  // no escapes: a backslash is itself
      {"a.b", {"a.b"}, {"axb"}},
  });
}

TEST(WildcardPattern, StarAndQuestionMark) {
  check_rows({
      {"*", {"", "a", "main", "*"}, {}},
      {"m*n", {"mn", "man", "main", "m*n", "mnn"}, {"m", "n", "mains", "xmain", "Main"}},
      {"ma?n", {"main", "maxn", "ma?n"}, {"man", "maiin", "Main"}},
      {"???", {"abc", "***"}, {"ab", "abcd", ""}},
      {"*main", {"main", "my-main", "mainmain"}, {"mains", "main-"}},
      {"main*", {"main", "main-2"}, {"amain", "mai"}},
      {"*a*", {"a", "xay", "aaa"}, {"", "xyz"}},
      {"a**b", {"ab", "axxb"}, {"a", "ba"}},
      {"*?", {"a", "abc"}, {""}},
      {"a*b*c", {"abc", "aXbYc", "abbc", "acbc", "abcbc"}, {"acb", "ab", "abcx"}},
      // The last star must take the tail back after a false start on a partial match.
      {"*ab", {"aab", "abab", "xaab"}, {"aba", "abb"}},
  });
}

TEST(WildcardPattern, Sets) {
  check_rows({
      {"[mn]ain", {"main", "nain"}, {"Main", "oain", "ain", "mnain"}},
      {"[!a]ain", {"main", "Aain", "-ain"}, {"aain", "ain"}},
      {"[a-m]ain", {"aain", "main", "gain"}, {"nain", "Main", "-ain"}},
      {"[a-cx-z]", {"a", "b", "c", "x", "z"}, {"d", "w", "-"}},
      {"[!a-c]", {"d", "A"}, {"a", "b", "c", ""}},
      {"[-a]", {"-", "a"}, {"b"}},        // "-" first is itself
      {"[a-]", {"-", "a"}, {"b"}},        // "-" last is itself
      {"[]a]", {"]", "a"}, {"[", "b"}},   // "]" first is itself
      {"[!]a]", {"b", "["}, {"]", "a"}},  // also right after "!"
      {"[*?]", {"*", "?"}, {"a", ""}},    // no special meaning inside a set
      {"[[]", {"["}, {"a"}},
      {"[a-a]", {"a"}, {"b"}},
  });
}

TEST(WildcardPattern, UnclosedBracketIsItself) {
  check_rows({
      {"[abc", {"[abc"}, {"a", "abc"}},
      {"ma[in", {"ma[in"}, {"main", "mai"}},
      {"[", {"["}, {"", "a"}},
      {"[]", {"[]"}, {"]", ""}},  // "]" right after "[" is a member, so nothing closes
      {"[!]", {"[!]"}, {"a", "]"}},
      {"[*", {"[", "[abc"}, {"abc"}},  // the star keeps its meaning after a literal "["
      {"[a]b[", {"ab["}, {"ab", "[a]b["}},
      {"[z-a", {"[z-a"}, {"z", "a"}},  // not a set, so no range to reject
  });
}

TEST(WildcardPattern, RejectsDescendingRanges) {
  struct Row {
    std::string_view pattern;
    std::string_view error;
  };
  const Row rows[] = {
      {"[z-a]", "invalid range `z-a` in wildcard pattern `[z-a]`"},
      {"ma[b-a]n", "invalid range `b-a` in wildcard pattern `ma[b-a]n`"},
      {"[!a-cz-x]", "invalid range `z-x` in wildcard pattern `[!a-cz-x]`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern));
    Result<WildcardPattern> pattern = WildcardPattern::compile(row.pattern);
    ASSERT_FALSE(pattern.has_value());
    EXPECT_EQ(pattern.error().message, row.error);
  }
}

// Backtracking into every star would take exponential time here; the matcher must answer at
// once instead.
TEST(WildcardPattern, ManyStarsOnLongLabels) {
  Result<WildcardPattern> pattern = WildcardPattern::compile("*a*a*a*a*b");
  ASSERT_TRUE(pattern.has_value());
  const std::string as(20'000, 'a');
  EXPECT_FALSE(pattern->matches(as));
  EXPECT_TRUE(pattern->matches(as + "b"));
  EXPECT_FALSE(pattern->matches(as + "ba"));

  Result<WildcardPattern> stars = WildcardPattern::compile(std::string(5'000, '*') + "?b");
  ASSERT_TRUE(stars.has_value());
  EXPECT_FALSE(stars->matches(as));
  EXPECT_TRUE(stars->matches(as + "b"));
}

}  // namespace
}  // namespace keymoor
