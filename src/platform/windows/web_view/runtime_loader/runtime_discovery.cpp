#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"

#include <algorithm>
#include <cctype>

#include "platform/windows/web_view/runtime_loader/loader_settings.h"

namespace keymoor::platform::windows {
namespace {

constexpr std::string_view kClientLibrary = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr std::string_view kUpdaterKey = "Software\\Microsoft\\EdgeUpdate\\";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "C:\...", "C:/...", "\\server\..." and "\..." (the current drive's root) are absolute; the
// rest is taken relative to the executable's folder, as the runtime's own loader does.
bool is_absolute(std::string_view path) {
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && is_separator(path[2]);
  return drive || (!path.empty() && is_separator(path[0]));
}

std::string without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && is_separator(path.back()) &&
         !(path.size() == 3 && path[1] == ':')) {
    path.remove_suffix(1);
  }
  return std::string(path);
}

std::string joined(std::string_view folder, std::string_view name) {
  std::string path = without_trailing_separators(folder);
  if (!path.empty() && !is_separator(path.back())) path += '\\';
  return path + std::string(name);
}

std::string resolved(const DiscoverySource& source, std::string_view path) {
  if (is_absolute(path)) return without_trailing_separators(path);
  return without_trailing_separators(joined(source.executable_folder, path));
}

std::string last_component(std::string_view path) {
  const std::string folder = without_trailing_separators(path);
  const std::size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

// Microsoft Edge's own browser installation, which the runtime's loader refuses to run web
// views on (with or without a trailing backslash, in any letter case).
bool is_edge_browser_folder(std::string_view folder) {
  std::string path(folder);
  std::ranges::replace(path, '/', '\\');
  path += '\\';
  std::ranges::transform(path, path.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return path.find("\\edge\\application\\") != std::string::npos;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Result<WebViewRuntime> fixed_runtime(const DiscoverySource& source, std::string_view setting) {
  WebViewRuntime runtime;
  runtime.source = RuntimeSource::FixedFolder;
  runtime.folder = resolved(source, setting);
  if (is_edge_browser_folder(runtime.folder)) {
    return fail("the browser executable folder " + quoted(runtime.folder) +
                " is Microsoft Edge's own, which web views may not use");
  }
  runtime.client_library = client_library_path(runtime.folder);
  if (!source.file_exists(runtime.client_library)) {
    return fail("the browser executable folder " + quoted(runtime.folder) + " has no " +
                std::string(kClientLibrary));
  }
  // Read from the client library's version record, as the runtime's own loader is seen to do;
  // a library without a readable version counts as no runtime rather than as a guess.
  const std::optional<std::string> text = source.product_version(runtime.client_library);
  const std::optional<RuntimeVersion> version =
      text ? parse_runtime_version(*text) : std::nullopt;
  if (!version) {
    return fail("the WebView2 Runtime in " + quoted(runtime.folder) +
                " has no readable version");
  }
  if (*version < kMinimumRuntimeVersion) {
    return fail("the WebView2 Runtime in " + quoted(runtime.folder) + " is version " +
                to_string(*version) + ", older than " + to_string(kMinimumRuntimeVersion));
  }
  runtime.version = *version;
  return runtime;
}

// The installation of `channel` in one hive, when it is complete and new enough.
std::optional<WebViewRuntime> installed_runtime(const DiscoverySource& source,
                                                ReleaseChannel channel, RegistryHive hive) {
  const RegistryView view =
      hive == RegistryHive::Machine ? RegistryView::Updater32 : RegistryView::Native;
  const std::string client = std::string(updater_client_id(channel));
  // Installed means a "pv" above 0.0.0.0 in the Clients key: Microsoft's documented test. An
  // uninstalled runtime may leave the key behind with 0.0.0.0 or an empty value.
  const std::optional<std::string> pv =
      source.registry_text(hive, view, std::string(kUpdaterKey) + "Clients\\" + client, "pv");
  const std::optional<RuntimeVersion> installed = pv ? parse_runtime_version(*pv) : std::nullopt;
  if (!installed || *installed == RuntimeVersion{}) return std::nullopt;
  // Where it is installed: the ClientState key's "EBWebView" value, the version folder. No
  // Microsoft document states this value, nor the client library's place below the folder;
  // both are what runtimes are observed to use. Anything else found there is not a runtime.
  const std::optional<std::string> folder = source.registry_text(
      hive, view, std::string(kUpdaterKey) + "ClientState\\" + client, "EBWebView");
  if (!folder || !is_absolute(*folder)) return std::nullopt;
  const std::optional<RuntimeVersion> version = parse_runtime_version(last_component(*folder));
  if (!version || *version < kMinimumRuntimeVersion) return std::nullopt;
  WebViewRuntime runtime;
  runtime.source =
      hive == RegistryHive::Machine ? RuntimeSource::MachineInstall : RuntimeSource::UserInstall;
  runtime.channel = channel;
  runtime.version = *version;
  runtime.folder = without_trailing_separators(*folder);
  runtime.client_library = client_library_path(runtime.folder);
  if (!source.file_exists(runtime.client_library)) return std::nullopt;
  return runtime;
}

Result<WebViewRuntime> installed_runtime(const DiscoverySource& source) {
  const std::optional<std::string> channels_setting =
      read_loader_setting(source, LoaderSetting::ReleaseChannels);
  const ChannelSet allowed =
      channels_setting ? parse_release_channels(*channels_setting) : ChannelSet{}.set();
  // ChannelSearchKind replaced ReleaseChannelPreference; the older one still counts when the
  // newer is not given (whether current Microsoft loaders still read it is not known).
  std::optional<std::string> kind_setting =
      read_loader_setting(source, LoaderSetting::ChannelSearchKind);
  if (!kind_setting) {
    kind_setting = read_loader_setting(source, LoaderSetting::ReleaseChannelPreference);
  }
  const ChannelSearchKind kind =
      kind_setting ? parse_channel_search_kind(*kind_setting) : ChannelSearchKind::MostStable;

  const std::vector<ReleaseChannel> order = channel_search_order(allowed, kind);
  // The channel order is what the program and its administrator chose, so it comes first; in
  // a channel, the machine-wide installation before the user's, as Microsoft describes it (an
  // older reimplementation looks at the user's first).
  for (const ReleaseChannel channel : order) {
    for (const RegistryHive hive : {RegistryHive::Machine, RegistryHive::User}) {
      if (auto runtime = installed_runtime(source, channel, hive)) return std::move(*runtime);
    }
  }
  std::string names;
  for (const ReleaseChannel channel : order) {
    if (!names.empty()) names += ", ";
    names += channel_name(channel);
  }
  return fail("no WebView2 Runtime of version " + to_string(kMinimumRuntimeVersion) +
              " or newer is installed in the release channels " + names);
}

}  // namespace

Result<WebViewRuntime> find_runtime(const DiscoverySource& source) {
  const std::optional<std::string> fixed =
      read_loader_setting(source, LoaderSetting::BrowserExecutableFolder);
  Result<WebViewRuntime> runtime =
      fixed ? fixed_runtime(source, *fixed) : installed_runtime(source);
  if (!runtime) return runtime;
  if (auto imposed = read_loader_setting(source, LoaderSetting::UserDataFolder)) {
    runtime->imposed_user_data_folder = resolved(source, *imposed);
  }
  runtime->imposed_browser_arguments =
      read_loader_setting(source, LoaderSetting::AdditionalBrowserArguments);
  runtime->default_user_data_folder =
      joined(source.executable_folder, source.executable_stem + ".WebView2");
  runtime->executable_folder = without_trailing_separators(source.executable_folder);
  return runtime;
}

std::string runtime_version_text(const WebViewRuntime& runtime) {
  std::string text = to_string(runtime.version);
  const std::string_view suffix = channel_suffix(runtime.channel);
  if (!suffix.empty()) text += " " + std::string(suffix);
  return text;
}

std::string user_data_folder_for(const WebViewRuntime& runtime, std::string_view requested) {
  if (runtime.imposed_user_data_folder) return *runtime.imposed_user_data_folder;
  if (requested.empty()) return runtime.default_user_data_folder;
  if (is_absolute(requested)) return without_trailing_separators(requested);
  // The runtime's own loader takes a relative folder from the executable's.
  return without_trailing_separators(joined(runtime.executable_folder, requested));
}

std::string browser_arguments_for(const WebViewRuntime& runtime, std::string_view own) {
  std::string arguments(own);
  if (runtime.imposed_browser_arguments) {
    if (!arguments.empty()) arguments += ' ';
    arguments += *runtime.imposed_browser_arguments;
  }
  return arguments;
}

std::string client_library_path(std::string_view folder) {
  return joined(folder, kClientLibrary);
}

}  // namespace keymoor::platform::windows
