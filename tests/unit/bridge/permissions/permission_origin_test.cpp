#include "bridge/permissions/permission_origin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keymoor::bridge {
namespace {

struct Setup {
  std::string_view own_origin;
  std::optional<std::string_view> frontend;
  std::vector<std::string> custom_protocols;
};

struct ClassifyRow {
  std::string_view page_url;
  bool local;
};

void check_rows(const Setup& setup, const std::vector<ClassifyRow>& rows) {
  std::optional<url::Url> frontend;
  if (setup.frontend) {
    frontend = url::parse(*setup.frontend);
    ASSERT_TRUE(frontend.has_value()) << *setup.frontend;
  }
  Result<LocalPageTest> test =
      LocalPageTest::create(setup.own_origin, frontend, setup.custom_protocols);
  ASSERT_TRUE(test.has_value()) << test.error().message;
  for (const ClassifyRow& row : rows) {
    SCOPED_TRACE(std::string(row.page_url) + (row.local ? " is local" : " is remote"));
    const PageOrigin origin = test->classify(row.page_url);
    EXPECT_EQ(origin.is_local(), row.local);
    // A remote origin carries the page URL as given, for remote entries to match.
    EXPECT_EQ(origin.url, row.local ? "" : std::string(row.page_url));
  }
}

const Setup kWindows{"http://bridge.localhost", "https://keymoor.example/", {}};

TEST(LocalPageTest, ServiceOriginPagesAreLocalWhateverThePath) {
  check_rows(kWindows, {
                           {"https://keymoor.example/", true},
                           {"https://keymoor.example", true},
                           {"https://keymoor.example/vault/items?id=1#top", true},
                           {"https://keymoor.example:443/", true},
                           {"HTTPS://KEYMOOR.EXAMPLE/", true},
                           {"https://user:secret@keymoor.example/", true},
                           {"https://keymoor.example./", false},
                           {"https://app.keymoor.example/", false},
                           {"https://keymoor.example.evil.test/", false},
                           {"https://evilkeymoor.example/", false},
                           {"http://keymoor.example/", false},
                           {"wss://keymoor.example/", false},
                           {"https://keymoor.example:8443/", false},
                           {"https://keymoor.example:80/", false},
                       });
}

TEST(LocalPageTest, OwnProtocolOriginIsLocalOnBothPageFacingSchemes) {
  check_rows(kWindows, {
                           {"http://bridge.localhost/", true},
                           {"http://bridge.localhost:80/index.html", true},
                           {"https://bridge.localhost/", true},
                           {"http://BRIDGE.localhost/", true},
                           // Served on the default port only; another port is someone else.
                           {"http://bridge.localhost:8080/", false},
                           {"https://bridge.localhost:80/", false},
                           {"ftp://bridge.localhost/", false},
                           {"bridge://localhost/", false},
                           {"http://bridge.localhost.evil.test/", false},
                           {"http://sub.bridge.localhost/", false},
                           {"http://ipc.localhost/", false},
                           {"http://localhost/", false},
                       });
}

TEST(LocalPageTest, EverythingElseIsRemote) {
  check_rows(kWindows, {
                           {"about:blank", false},
                           {"data:text/html,<p>x</p>", false},
                           {"blob:https://keymoor.example/0b1c", false},
                           {"file:///C:/Users/x/page.html", false},
                           {"https://127.0.0.1/", false},
                           {"not a url", false},
                           {"", false},
                           {"//keymoor.example/", false},
                       });
}

TEST(LocalPageTest, BaseWithAPortOrAnAddress) {
  check_rows({"http://bridge.localhost", "http://127.0.0.1:8080/", {}},
             {
                 {"http://127.0.0.1:8080/a", true},
                 {"http://127.0.0.1:8080", true},
                 {"http://127.0.0.1/", false},
                 {"http://127.0.0.1:8081/", false},
                 {"http://localhost:8080/", false},
                 {"http://[::1]:8080/", false},
             });
}

TEST(LocalPageTest, WithoutAFrontendTheOwnOriginIsTheBase) {
  check_rows({"http://bridge.localhost", std::nullopt, {}},
             {
                 {"http://bridge.localhost/", true},
                 {"https://keymoor.example/", false},
             });
}

TEST(LocalPageTest, BaseThatCannotCarryAPathAdmitsNothingByItself) {
  check_rows({"http://bridge.localhost", "mailto:someone@keymoor.example", {}},
             {
                 {"mailto:someone@keymoor.example", false},
                 {"mailto:other@keymoor.example", false},
                 {"http://bridge.localhost/", true},
             });
}

TEST(LocalPageTest, OwnSchemeWhereTheEngineHostsCustomSchemes) {
  check_rows({"bridge://localhost", "https://keymoor.example/", {}},
             {
                 {"bridge://localhost/", true},
                 {"bridge://localhost/index.html", true},
                 {"bridge://localhost:1/", false},
                 {"bridge://other/", false},
                 {"http://bridge.localhost/", false},
                 {"https://keymoor.example/", true},
             });
}

TEST(LocalPageTest, RegisteredCustomProtocolsAreLocalOnTheirOwnHostOnly) {
  check_rows({"http://bridge.localhost", "https://keymoor.example/", {"asset"}},
             {
                 {"http://asset.localhost/file.png", true},
                 {"https://asset.localhost/", true},
                 // The first label alone would hand the table to any host named like that.
                 {"http://asset.evil.test/", false},
                 {"http://asset/", false},
                 {"http://asset.localhost:81/", false},
                 {"ftp://asset.localhost/", false},
                 {"http://other.localhost/", false},
                 {"http://x.asset.localhost/", false},
             });
  check_rows(kWindows, {{"http://asset.localhost/", false}});
}

TEST(LocalPageTest, OwnProtocolOriginMustNameAHost) {
  for (std::string_view own : {"not a url", "bridge:localhost", "http://127.0.0.1", ""}) {
    SCOPED_TRACE(own);
    Result<LocalPageTest> test = LocalPageTest::create(own, std::nullopt);
    ASSERT_FALSE(test.has_value());
    EXPECT_EQ(test.error().message,
              "own protocol origin `" + std::string(own) + "` is not a URL with a host name");
  }
}

}  // namespace
}  // namespace keymoor::bridge
