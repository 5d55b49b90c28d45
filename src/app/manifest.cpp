/*
 * Assembles the one Manifest value from fixed texts and the build configuration, and looks up
 * embedded files by path. build_manifest returns an error instead of a partly filled manifest when
 * the service origin or the version text does not parse. Fields it does not set keep their
 * defaults, so the asset table starts empty and find returns null.
 */
#include "app/manifest.h"

#include "app/build_config.h"
#include "app/default_icon.h"

namespace keymoor::app {

// The pointer refers into the map, so it is valid only while that entry stays in `files`.
const std::vector<std::uint8_t>* AssetTable::find(std::string_view path) const {
  auto it = files.find(path);
  return it == files.end() ? nullptr : &it->second;
}

Result<Manifest> build_manifest() {
  Manifest manifest;
  manifest.product_name = "Keymoor";
  manifest.version = "1.0.6";
  manifest.identifier = std::string(build::app_identifier);

  // Parsed twice so that each result can be moved into its own field.
  auto development_url = url::parse(build::service_origin);
  auto frontend_location = url::parse(build::service_origin);
  if (!development_url || !frontend_location) {
    return fail("the service origin `" + std::string(build::service_origin) +
                "` is not a valid URL");
  }
  manifest.development_url = std::move(*development_url);
  manifest.frontend_location = std::move(*frontend_location);

  manifest.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                           "icons/icon.icns", "icons/icon.ico"};
  manifest.bundle.webview_install = {WebviewInstall::Mode::DownloadBootstrapper, true, {}};
  manifest.bundle.allow_downgrades = true;

  // Parsed from the text set above, so the two version fields cannot disagree.
  auto version = SemanticVersion::parse(*manifest.version);
  if (!version) return std::unexpected(version.error());
  manifest.package = PackageInfo{
      .name = *manifest.product_name,
      .version = std::move(*version),
      .authors = "Brightfen",
      .description = "Keymoor Desktop \u2014 Zero-knowledge password manager",
      .package_name = "keymoor-desktop",
  };
  manifest.default_window_icon = default_window_icon();
  return manifest;
}

}  // namespace keymoor::app
