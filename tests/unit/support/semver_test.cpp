#include "support/semver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace keymoor {
namespace {

TEST(SemanticVersion, ParsesValidVersionsAndWritesThemBack) {
  struct Row {
    std::string_view text;
    SemanticVersion version;
  };
  const Row rows[] = {
      {"1.0.6", {1, 0, 6, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},  // "-" inside the pre-release
      {"1.0.0-0a.01a", {1, 0, 0, "0a.01a", ""}},      // alphanumeric: zeros allowed
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0+001.0-x", {1, 0, 0, "", "001.0-x"}},  // build identifiers may lead with zeros
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+build-1-2", {1, 0, 0, "", "build-1-2"}},  // "-" after "+" is no pre-release
      {"18446744073709551615.0.0", {UINT64_MAX, 0, 0, "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    Result<SemanticVersion> version = SemanticVersion::parse(row.text);
    ASSERT_TRUE(version.has_value()) << version.error().message;
    EXPECT_EQ(version->major, row.version.major);
    EXPECT_EQ(version->minor, row.version.minor);
    EXPECT_EQ(version->patch, row.version.patch);
    EXPECT_EQ(version->pre, row.version.pre);
    EXPECT_EQ(version->build, row.version.build);
    EXPECT_EQ(version->to_string(), row.text);
  }
}

TEST(SemanticVersion, RejectsInvalidVersions) {
  struct Row {
    std::string_view text;
    std::string_view reason;
  };
  const Row rows[] = {
      {"", "expected major.minor.patch"},
      {"1", "expected major.minor.patch"},
      {"1.0", "expected major.minor.patch"},
      {"1.0.", "expected major.minor.patch"},
      {"1..0", "expected major.minor.patch"},
      {"1.0.0.0", "expected major.minor.patch"},
      {"v1.0.0", "expected major.minor.patch"},
      {" 1.0.0", "expected major.minor.patch"},
      {"1.0.0 ", "expected major.minor.patch"},
      {"1.a.0", "expected major.minor.patch"},
      {"+1.0.0", "expected major.minor.patch"},
      {"-1.0.0", "expected major.minor.patch"},
      {"01.0.0", "leading zero in `01`"},
      {"1.00.0", "leading zero in `00`"},
      {"1.0.06", "leading zero in `06`"},
      {"18446744073709551616.0.0", "`18446744073709551616` is too large"},
      {"1.0.99999999999999999999", "`99999999999999999999` is too large"},
      {"1.0.0-", "empty identifier"},
      {"1.0.0+", "empty identifier"},
      {"1.0.0-a..b", "empty identifier"},
      {"1.0.0-a.", "empty identifier"},
      {"1.0.0+.a", "empty identifier"},
      {"1.0.0-01", "leading zero in `01`"},
      {"1.0.0-alpha.00", "leading zero in `00`"},
      {"1.0.0-a_b", "invalid identifier `a_b`"},
      {"1.0.0+a+b", "invalid identifier `a+b`"},
      {"1.0.0-\xc3\xa9", "invalid identifier `\xc3\xa9`"},
      // The core is checked before the parts after it.
      {"01.0.0-01", "leading zero in `01`"},
      {"1.0-a+b", "expected major.minor.patch"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    Result<SemanticVersion> version = SemanticVersion::parse(row.text);
    ASSERT_FALSE(version.has_value()) << version->to_string();
    EXPECT_EQ(version.error().message, "invalid semantic version `" + std::string(row.text) +
                                           "`: " + std::string(row.reason));
  }
}

}  // namespace
}  // namespace keymoor
