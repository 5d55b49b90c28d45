#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace keymoor::utf8 {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

std::string replaced(int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += kReplacement;
  return out;
}

// The cases of the Unicode standard's own example of maximal subparts (chapter 3, U+FFFD
// substitution), and the edges of each lead byte's range.
TEST(Utf8, EachMaximalIllFormedSubpartBecomesOneReplacement) {
  const struct {
    std::string in;
    std::string out;
  } rows[] = {
      {"plain", "plain"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + replaced(3) + "b" + replaced(1) + "c" + replaced(2) + "d"},
      {"\xC0\xAF", replaced(2)},                 // overlong lead
      {"\xE0\x9F\x80", replaced(3)},             // overlong three-byte form
      {"\xED\xA0\x80", replaced(3)},             // a surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},          // the last scalar before the surrogates
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"\xF4\x90\x80\x80", replaced(4)},         // above U+10FFFF
      {"\xE2\x82", replaced(1)},                 // cut short at the end
      {"\xFF", replaced(1)},
  };
  for (const auto& row : rows) EXPECT_EQ(well_formed(row.in), row.out) << row.in;
}

TEST(Utf8, SequenceAtTellsTheLengthTaken) {
  EXPECT_EQ(sequence_at("\xE2\x82\xAC!", 0).length, 3U);
  EXPECT_TRUE(sequence_at("\xE2\x82\xAC!", 0).well_formed);
  EXPECT_EQ(sequence_at("\xE2\x82!", 0).length, 2U);
  EXPECT_FALSE(sequence_at("\xE2\x82!", 0).well_formed);
  EXPECT_EQ(sequence_at("a\x80", 1).length, 1U);
  EXPECT_FALSE(sequence_at("a\x80", 1).well_formed);
}

}  // namespace
}  // namespace keymoor::utf8
