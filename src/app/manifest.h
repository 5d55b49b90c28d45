#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell.h"
#include "support/error.h"
#include "support/semver.h"
#include "support/url.h"

// The application manifest: the program's whole configuration, fixed at build time.
namespace keymoor::app {

// How the Windows installer provides the web view runtime. Only FixedRuntime changes what the
// running program does (it points the web view at a folder shipped beside the executable).
struct WebviewInstall {
  enum class Mode : std::uint8_t {
    Skip, DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller, FixedRuntime };
  Mode mode = Mode::DownloadBootstrapper;
  bool silent = true;
  std::string fixed_runtime_folder;  // FixedRuntime only, relative to the executable's folder
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  std::string pattern = "brownfield";
};

struct AppSection {
  std::vector<platform::WindowDescription> declared_windows;  // none: the core builds `main`
  bool declared_tray = false;
  bool global_page_api = false;
  SecuritySettings security;
};

struct BundleSection {
  std::vector<std::string> icons;
  WebviewInstall webview_install;
  bool allow_downgrades = true;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Embedded frontend files; empty because the user interface is the hosted service.
struct AssetTable {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::map<std::string, std::vector<std::string>, std::less<>> csp_hashes_by_page;
  std::vector<std::string> global_csp_hashes;

  const std::vector<std::uint8_t>* find(std::string_view path) const;
};

struct Manifest {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;

  url::Url frontend_location;  // the service origin with the path "/"
  std::optional<url::Url> development_url;

  AppSection app;
  BundleSection bundle;
  std::map<std::string, nlohmann::json, std::less<>> plugin_settings;
  PackageInfo package;
  platform::ImageView default_window_icon;
  AssetTable assets;
  std::optional<std::vector<std::string>> global_scripts;  // absent: the global page API is off
};

// Builds the shipped manifest from the build's settings. Fails only on a faulty build (an
// origin that does not parse).
Result<Manifest> build_manifest();

}  // namespace keymoor::app
