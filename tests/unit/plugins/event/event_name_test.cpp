/*
 * Checks which event names are accepted, both by the yes-or-no function and by the parsing type,
 * which have to agree on each row, and then tests single code points at the edges of ranges. Names
 * are given as UTF-8 bytes, which lets the table hold malformed input too. A refused name gets the
 * same message whatever the reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugins/event/event_name.h"

namespace keymoor::plugins {
namespace {

struct NameCase {
  const char* why;
  std::string name;
  bool accepted;
};

TEST(EventName, AcceptsUnicodeLettersAndDigitsAndFourMarksOnly) {
  // Number characters such as Ⅻ and ² count as alphanumeric, and a mark counts only if it is
  // alphabetic, which the vowel sign is and the combining acute is not. Some literals are split
  // before a b because the hex escape would otherwise take it in as another digit. The nul row
  // passes its length, since a plain literal would end at the a.
  const NameCase cases[] = {
      {"empty", "", true},
      {"ascii word", "my-event", true},
      {"built-in", "bridge://close-requested", true},
      {"every mark", "a-b/c:d_e", true},
      {"marks alone", "-/:_", true},
      {"ascii digits", "0123456789", true},
      {"latin letters with accents", "\xc3\xa9v\xc3\xa9nement", true},      // événement
      {"greek", "\xce\xb3\xce\xb5\xce\xb9\xce\xac", true},                  // γειά
      {"cyrillic capitals", "\xd0\xa1\xd0\x9e\xd0\x91", true},              // СОБ
      {"han ideographs", "\xe4\xba\x8b\xe4\xbb\xb6", true},                  // 事件
      {"hangul", "\xec\x9d\xb4\xeb\xb2\xa4\xed\x8a\xb8", true},             // 이벤트
      {"arabic-indic digits", "\xd9\xa3\xd9\xa4", true},                    // ٣٤
      {"devanagari digit", "\xe0\xa5\xa9", true},                           // ३
      {"roman numeral (letter number)", "\xe2\x85\xab", true},              // Ⅻ
      {"superscript two (other number)", "x\xc2\xb2", true},                // x²
      {"devanagari vowel sign (alphabetic mark)", "\xe0\xa4\x95\xe0\xa4\xbe", true},  // का
      {"mathematical bold letter, four bytes", "\xf0\x9d\x90\x80", true},   // 𝐀
      {"space", "my event", false},
      {"single quote", "it's", false},
      {"double quote", "say\"hi", false},
      {"backslash", "a\\b", false},
      {"line feed", "a\nb", false},
      {"dot", "a.b", false},
      {"no-break space", "a\xc2\xa0" "b", false},
      {"line separator", "a\xe2\x80\xa8" "b", false},
      {"emoji", "\xf0\x9f\x98\x80", false},
      {"combining acute (not alphabetic)", "e\xcc\x81", false},
      {"nul", std::string("a\0b", 3), false},
      {"invalid byte", "a\xff", false},
      {"truncated sequence", "\xe4\xba", false},
      {"overlong slash", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  // Malformed bytes are refused even where they would decode to an allowed character: C0 AF yields
  // 0x2F, the slash, but in two bytes instead of one.
  for (const NameCase& row : cases) {
    SCOPED_TRACE(row.why);
    Result<EventName> parsed = EventName::parse(row.name);
    EXPECT_EQ(is_valid_event_name(row.name), row.accepted);
    if (row.accepted) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->text(), row.name);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().message,
                "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
  }
}

TEST(EventName, AlphanumericTableHoldsRangeEdges) {
  struct Row {
    char32_t code_point;
    bool alphanumeric;
  };
  // Ranges are tested with their outer neighbours, as with 0 to 9 between the slash and the colon.
  // Those two are no alphanumerics although names may contain them, so the name check has to admit
  // them separately.
  const Row rows[] = {
      {U'/', false},     {U'0', true},      {U'9', true},      {U':', false},
      {U'@', false},     {U'A', true},      {U'Z', true},      {U'[', false},
      {U'`', false},     {U'a', true},      {U'z', true},      {U'{', false},
      {0xAA, true},      {0xAB, false},     {0xD7, false},     {0xF7, false},
      {0x4E00, true},    {0x9FFF, true},    {0xAC00, true},    {0xD7A3, true},
      {0xD800, false},   {0x20000, true},   {0x10FFFF, false}, {0x0, false},
  };
  for (const Row& row : rows) {
    // The cast makes the trace print a number, as C++20 deletes output of char32_t to a char
    // stream.
    SCOPED_TRACE(static_cast<unsigned>(row.code_point));
    EXPECT_EQ(is_unicode_alphanumeric(row.code_point), row.alphanumeric);
  }
}

}  // namespace
}  // namespace keymoor::plugins
