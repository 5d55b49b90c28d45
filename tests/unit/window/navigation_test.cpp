/*
 * Checks the rule that keeps navigations to the service in the window, and the script that is
 * evaluated in finished pages. The handler takes an address as text, parses it and looks at its
 * host; it answers Allow, or Cancel with or without a call to the launcher it was given. The
 * script makes its own host comparisons for clicks and window.open, so the host written into it
 * has to agree with the parsed service origin.
 */
#include "window/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/build_config.h"
#include "support/fake_shell.h"
#include "support/url.h"

namespace keymoor::window {
namespace {

using platform::NavigationDecision;

TEST(NavigationRule, AdmitsTheServiceAndHandsEverythingElseOutside) {
  struct Case {
    const char* url;
    NavigationDecision decision;
    const char* launched;  // nullptr: nothing is launched
  };
  constexpr auto allow = NavigationDecision::Allow;
  constexpr auto cancel = NavigationDecision::Cancel;
  const Case cases[] = {
      {"https://keymoor.example/", allow, nullptr},
      {"http://keymoor.example/vault", allow, nullptr},
      {"https://keymoor.example:8443/", allow, nullptr},
      {"https://KeyMoor.Example/", allow, nullptr},
      {"https://a.keymoor.example/", allow, nullptr},
      {"https://x.y.z.keymoor.example/p?q#f", allow, nullptr},
      {"wss://keymoor.example/", allow, nullptr},
      {"https://evilkeymoor.example/", cancel, "https://evilkeymoor.example/"},
      {"https://keymoor.example.evil.test/", cancel, "https://keymoor.example.evil.test/"},
      {"https://keymoor.example@evil.test/x", cancel, "https://keymoor.example@evil.test/x"},
      {"https://[::1]/", cancel, "https://[::1]/"},
      {"http://127.0.0.1:8080/", cancel, "http://127.0.0.1:8080/"},
      {"https://other.test/search?q=a b", cancel, "https://other.test/search?q=a%20b"},
      {"mailto:someone@keymoor.example", cancel, "mailto:someone@keymoor.example"},
      {"tel:+4930123", cancel, "tel:+4930123"},
      // Other schemes leave the service without starting anything.
      {"data:text/html,hi", cancel, nullptr},
      {"blob:https://keymoor.example/6f1e", cancel, nullptr},
      {"file:///etc/passwd", cancel, nullptr},
      {"javascript:alert(1)", cancel, nullptr},
      {"ms-settings:privacy", cancel, nullptr},
      {"ftp://keymoor.example.evil.test/", cancel, nullptr},
      // Text that is not a URL is not judged.
      {"http://[::1", allow, nullptr},
      {"https://exa mple.test/", allow, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Declared before the handler, whose callback holds a reference to it, and new for each row so
    // that launches do not add up.
    std::vector<std::string> launched;
    auto handler = make_navigation_handler(
        "keymoor.example", [&](std::string_view u) { launched.emplace_back(u); });
    EXPECT_EQ(handler(c.url), c.decision);
    if (c.launched) {
      // The launcher gets the address as the parser writes it, not the raw text: the space in `q=a
      // b` arrives as `%20`.
      EXPECT_EQ(launched, std::vector<std::string>{c.launched});
    } else {
      EXPECT_TRUE(launched.empty());
    }
  }
}

TEST(InsideService, ComparesWholeLabelsOnly) {
  // A host is inside if it equals the service host or ends in a dot followed by it.
  // `akeymoor.example` has the right ending but no dot before it, and the trailing dot in
  // `.keymoor.example.` spoils the ending.
  EXPECT_TRUE(is_inside_service("keymoor.example", "keymoor.example"));
  EXPECT_TRUE(is_inside_service("a.keymoor.example", "keymoor.example"));
  EXPECT_FALSE(is_inside_service("akeymoor.example", "keymoor.example"));
  EXPECT_FALSE(is_inside_service(".keymoor.example.", "keymoor.example"));
  EXPECT_FALSE(is_inside_service("", "keymoor.example"));
  EXPECT_FALSE(is_inside_service("example", "keymoor.example"));
}

TEST(PageLoadHook, EvaluatesTheLinkHookWhenAPageFinishes) {
  auto state = std::make_shared<testing::FakeState>();
  testing::FakeWindow window(state, platform::WindowDescription{.label = "main"});
  page_load_hook(window, platform::PageLoadKind::Started);
  EXPECT_TRUE(state->scripts["main"].empty());
  // The hook does not remember earlier loads, so two finished ones evaluate the script twice.
  page_load_hook(window, platform::PageLoadKind::Finished);
  page_load_hook(window, platform::PageLoadKind::Finished);
  EXPECT_EQ(state->scripts["main"],
            (std::vector<std::string>{std::string(link_hook_script()),
                                      std::string(link_hook_script())}));
}

TEST(LinkHookScript, CarriesTheApexHostAsTheUrlParserWritesIt) {
  auto origin = url::parse(build::service_origin);
  ASSERT_TRUE(origin);
  // The script compares plain text, so a constant in another form than the parser's, for instance
  // with capitals, would not match.
  EXPECT_EQ(build::script_apex_host, origin->hostname());
  const std::string script(link_hook_script());
  // The quotes belong to the search text. They keep the two counts apart, because the suffix form
  // has a dot after its opening quote and so does not contain the exact form.
  const std::string literal = "'" + origin->hostname() + "'";
  const std::string suffix = "'." + origin->hostname() + "'";
  auto occurrences = [&](const std::string& needle) {
    std::size_t n = 0;
    // The search goes on one character further; from the same position it would find the same
    // match forever.
    for (auto at = script.find(needle); at != std::string::npos; at = script.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(occurrences(literal), 2u) << "the click and the window.open comparisons";
  EXPECT_EQ(occurrences(suffix), 2u);
  EXPECT_EQ(occurrences("_kmDesktopHooked"), 2u);
  // This works only as long as the script has no "@" of its own.
  EXPECT_EQ(script.find('@'), std::string::npos) << "every template value was filled in";
}

}  // namespace
}  // namespace keymoor::window
