/*
 * Checks the heading and the HTML page shown when an address cannot be opened. The first test runs
 * each failure kind through both functions and looks for the same heading in the page's h1, so the
 * two cannot drift apart. The second feeds in markup characters through the host and the address
 * and looks for their escaped forms.
 */
#include "platform/failure_page.h"

#include <gtest/gtest.h>

#include <string>

namespace keymoor::platform {
namespace {

TEST(FailurePage, NamesTheHostAndTheReasonAndLinksBackToTheFailedAddress) {
  struct Case {
    FailureKind kind;
    const char* heading;
    const char* reason;
  };
  const Case cases[] = {
      {FailureKind::Offline, "Keymoor can't reach keymoor.example", "You are offline."},
      {FailureKind::NoAnswer, "Keymoor can't reach keymoor.example", "The service did not answer."},
      {FailureKind::Untrusted, "Keymoor can't reach keymoor.example",
       "certificate is not trusted"},
      {FailureKind::Crashed, "Keymoor can't show keymoor.example", "stopped working"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(failure_heading(row.kind, "keymoor.example"), row.heading);
    const std::string page = failure_page(row.kind, "keymoor.example", "https://keymoor.example/vault");
    EXPECT_NE(page.find(std::string("<h1>") + row.heading + "</h1>"), std::string::npos)
        << row.heading;
    EXPECT_NE(page.find(row.reason), std::string::npos) << row.reason;
    EXPECT_NE(page.find("<a id=\"try-again\" href=\"https://keymoor.example/vault\">Try again</a>"),
              std::string::npos);
  }
}

TEST(FailurePage, RunsNoScriptLoadsNothingAndEscapesWhatTheAddressBrings) {
  const std::string page = failure_page(FailureKind::NoAnswer, "a<b>.example",
                                        "https://a.example/?q=\"><script>x</script>&'");
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
  // Holds for the whole page: neither the page's own markup nor the address's "<script>" may leave
  // an opening script tag.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("Keymoor can't reach a&lt;b&gt;.example"), std::string::npos);
  // The single quote stays as it is, since the attribute is delimited by double quotes; the double
  // quote must become &quot; or it would end the href early.
  EXPECT_NE(page.find("href=\"https://a.example/?q=&quot;&gt;&lt;script&gt;x&lt;/script&gt;&amp;'\""),
            std::string::npos);
}

}  // namespace
}  // namespace keymoor::platform
