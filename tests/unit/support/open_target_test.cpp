/*
 * Checks how a text is sorted into address, absolute path or relative path, once under each path
 * style, and how the refusal of a relative path is worded. The style is an argument, so both sets
 * of rules are tested on any host.
 */
#include "support/open_target.h"

#include <gtest/gtest.h>

#include <string_view>

namespace keymoor::support {
namespace {

struct OpenTargetRow {
  std::string_view text;
  OpenTarget posix;
  OpenTarget windows;
};

constexpr OpenTarget kIsAddress = OpenTarget::Address;
constexpr OpenTarget kIsAbsolute = OpenTarget::AbsolutePath;
constexpr OpenTarget kIsRelative = OpenTarget::RelativePath;

TEST(OpenTarget, AddressesAreNeverPathsAndOnlyRootedPathsAreAbsolute) {
  // A scheme is a letter followed by letters, digits, `+`, `.` or `-` up to a colon. One letter
  // before the colon is not an address: `C:` is a drive under Windows rules, and absolute only
  // with a slash after it, so `C:dir` stays relative. Under Posix rules a leading `/` is what
  // makes a path absolute.
  const OpenTargetRow rows[] = {
      {"https://dirtrap.example/", kIsAddress, kIsAddress},
      {"https:/dirtrap.example", kIsAddress, kIsAddress},  // a folder's name in the working folder
      {"https://dirtrap.example/../../../etc", kIsAddress, kIsAddress},
      {"mailto:someone@example.com", kIsAddress, kIsAddress},
      {"tel:+123", kIsAddress, kIsAddress},
      {"file:///etc/hosts", kIsAddress, kIsAddress},
      {"a+b.c-9:x", kIsAddress, kIsAddress},
      {"/etc", kIsAbsolute, kIsRelative},  // on the working folder's drive
      {"//server/share", kIsAbsolute, kIsAbsolute},
      {"C:\\Users\\me", kIsRelative, kIsAbsolute},
      {"c:/Users/me", kIsRelative, kIsAbsolute},
      {"\\\\?\\C:\\very\\long", kIsRelative, kIsAbsolute},
      {"\\\\server\\share", kIsRelative, kIsAbsolute},
      {"C:dir", kIsRelative, kIsRelative},
      {"\\dir", kIsRelative, kIsRelative},
      {"", kIsRelative, kIsRelative},
      {"notes.txt", kIsRelative, kIsRelative},
      {"./https:/dirtrap.example", kIsRelative, kIsRelative},
      {"../etc", kIsRelative, kIsRelative},
      {"9ab:x", kIsRelative, kIsRelative},  // a scheme starts with a letter
      {"a b:x", kIsRelative, kIsRelative},
      {":x", kIsRelative, kIsRelative},
  };
  for (const OpenTargetRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(classify_open_target(row.text, PathStyle::Posix), row.posix);
    EXPECT_EQ(classify_open_target(row.text, PathStyle::Windows), row.windows);
  }
}

TEST(OpenTarget, RefusalNamesTheText) {
  // The refused text is appended unchanged, so the message shows exactly what was asked for.
  EXPECT_EQ(relative_path_refusal("notes.txt"), "not an absolute path or a URL: notes.txt");
}

}  // namespace
}  // namespace keymoor::support
