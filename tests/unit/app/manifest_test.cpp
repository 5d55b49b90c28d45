/*
 * Builds the manifest once and compares its fields with the values the application is expected to
 * ship with, so a deliberate change to the configuration has to be made here too.
 */
#include "app/manifest.h"

#include <gtest/gtest.h>

namespace keymoor::app {
namespace {

TEST(Manifest, HoldsTheShippedConfiguration) {
  auto built = build_manifest();
  // Stops the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(built) << built.error().message;
  // Refers into built, which therefore has to stay alive for the rest of the test.
  const Manifest& m = *built;
  EXPECT_EQ(m.product_name, "Keymoor");
  EXPECT_EQ(m.version, "1.0.6");
  // Checks the shape alone, 25 characters with two dots, so a different identifier of the same
  // shape would pass.
  EXPECT_EQ(m.identifier.size(), 25u);
  EXPECT_EQ(std::count(m.identifier.begin(), m.identifier.end(), '.'), 2);

  EXPECT_EQ(m.frontend_location.href(), "https://keymoor.example/");
  EXPECT_EQ(m.frontend_location.pathname(), "/");
  ASSERT_TRUE(m.development_url);
  EXPECT_EQ(m.development_url->href(), m.frontend_location.href());

  EXPECT_TRUE(m.app.declared_windows.empty());
  EXPECT_FALSE(m.app.declared_tray);
  EXPECT_FALSE(m.app.global_page_api);
  EXPECT_FALSE(m.app.security.content_security_policy);
  EXPECT_FALSE(m.app.security.freeze_prototype);
  EXPECT_FALSE(m.app.security.asset_protocol_enabled);
  EXPECT_TRUE(m.app.security.asset_protocol_scope.empty());
  EXPECT_EQ(m.app.security.pattern, "brownfield");

  EXPECT_EQ(m.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(m.bundle.webview_install.mode, WebviewInstall::Mode::DownloadBootstrapper);
  EXPECT_TRUE(m.bundle.webview_install.silent);
  EXPECT_TRUE(m.bundle.allow_downgrades);
  EXPECT_TRUE(m.plugin_settings.empty());
  EXPECT_FALSE(m.plugin_settings.contains("shell"));

  EXPECT_EQ(m.package.name, "Keymoor");
  EXPECT_EQ(m.package.version.to_string(), "1.0.6");
  // The numeric parts are checked beside the text, so both the parsing and the printing of the
  // version are covered.
  EXPECT_EQ(m.package.version.major, 1u);
  EXPECT_EQ(m.package.version.minor, 0u);
  EXPECT_EQ(m.package.version.patch, 6u);
  EXPECT_TRUE(m.package.version.pre.empty() && m.package.version.build.empty());
  EXPECT_EQ(m.package.authors, "Brightfen");
  // The three escaped bytes are the UTF-8 form of an em dash. The space after them matters,
  // because a hex escape takes in every hex digit that follows.
  EXPECT_EQ(m.package.description, "Keymoor Desktop \xE2\x80\x94 Zero-knowledge password manager");
  EXPECT_EQ(m.package.package_name, "keymoor-desktop");

  EXPECT_EQ(m.default_window_icon.rgba.size(), 262144u);
  // A lookup that finds nothing gives a null pointer, here for both the index page and the empty
  // path.
  EXPECT_EQ(m.assets.find("/index.html"), nullptr);
  EXPECT_EQ(m.assets.find(""), nullptr);
  EXPECT_TRUE(m.assets.csp_hashes_by_page.empty() && m.assets.global_csp_hashes.empty());
  EXPECT_FALSE(m.global_scripts);
}

}  // namespace
}  // namespace keymoor::app
