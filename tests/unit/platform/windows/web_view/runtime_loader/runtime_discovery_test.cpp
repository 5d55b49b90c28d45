// Runtime discovery over tables of environment variables, registry values and files.
#include "platform/windows/web_view/runtime_loader/runtime_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/windows/web_view/runtime_loader/loader_settings.h"
#include "platform/windows/web_view/runtime_loader/release_channel.h"
#include "platform/windows/web_view/runtime_loader/runtime_version.h"

namespace keymoor::platform::windows {
namespace {

// The four ids are written out here, so the comparison with updater_client_id and the registry
// keys that install() builds do not depend on the function under test.
constexpr std::string_view kRuntimeId = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view kBetaId = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr std::string_view kDevId = "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr std::string_view kCanaryId = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Start of the error text when no channel yields a runtime. Tests append the names of the channels
// searched, in search order, so the space at the end is part of the message.
constexpr std::string_view kNoneFound =
    "no WebView2 Runtime of version 86.0.616.0 or newer is installed in the release channels ";

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 may hold.
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A machine as discovery sees it. Registry names are case-insensitive, as Windows' are.
struct FakeSystem {
  // Looked up by exact spelling, unlike registry names and paths. A variable stored as "" is
  // present: the source hands out an empty string, not nullopt.
  std::map<std::string, std::string> environment;
  // Keyed by hive, view, key path and value name, the last two in lower case. The stored text
  // keeps its case, since expected folders are compared as written.
  std::map<std::tuple<RegistryHive, RegistryView, std::string, std::string>, std::string>
      registry;
  // Full paths in lower case. Code that inserts here directly has to call lower() itself, or
  // file_exists will not match the entry.
  std::set<std::string> files;
  // Versions read from a library file, by lower-case path. A library listed in `files` but not
  // here exists without a readable version.
  std::map<std::string, std::string> product_versions;
  // The names under which policies are looked up for this program, in order of preference: an
  // earlier id wins over a later one.
  std::vector<std::string> application_ids{"keymoor.exe"};

  // Setting the same value again replaces its text. The row with the trailing backslash relies on
  // this to alter what install() wrote.
  void set(RegistryHive hive, RegistryView view, std::string_view key, std::string_view value,
           std::string_view text) {
    registry[{hive, view, lower(key), lower(value)}] = std::string(text);
  }
  // A policy is a value named after the application id, or "*", under the setting's key. It goes
  // into the native view; a test for another view has to call set() itself.
  void policy(RegistryHive hive, LoaderSetting setting, std::string_view id,
              std::string_view text) {
    set(hive, RegistryView::Native, policy_key(setting), id, text);
  }
  // An updater installation: the Clients key's pv, the ClientState key's folder, the library.
  void install(RegistryHive hive, std::string_view client, std::string_view version,
               std::string_view base, bool library = true, std::string_view pv = {}) {
    // Machine-wide installations are recorded in the 32-bit view and a user's in the native one.
    // Discovery has to read each hive through the matching view, or it finds none of these
    // entries.
    const RegistryView view =
        hive == RegistryHive::Machine ? RegistryView::Updater32 : RegistryView::Native;
    // The last part of the folder is the version, as in "...\\Application\\120.0.2210.91". A
    // non-empty `pv` lets a row register a version that differs from this name; an empty one means
    // "same as `version`", so a missing pv has to be made by erasing it.
    const std::string folder = std::string(base) + "\\" + std::string(version);
    set(hive, view, "Software\\Microsoft\\EdgeUpdate\\Clients\\" + std::string(client), "pv",
        pv.empty() ? version : pv);
    set(hive, view, "Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::string(client),
        "EBWebView", folder);
    // With `library` false the registry entries stay and only the file is missing. No product
    // version is stored for an installation, so rows that find one show that its version comes
    // from the registry text and not from the library.
    if (library) files.insert(lower(folder + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
  }
  // A runtime unpacked into a folder without registry entries, so its version can come only from
  // the library's product version. An empty `version` leaves the library in place but unreadable
  // in that respect.
  void fixed(std::string_view folder, std::string_view version) {
    const std::string library = std::string(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    files.insert(lower(library));
    if (!version.empty()) product_versions[lower(library)] = std::string(version);
  }

  // The callbacks capture `this` and read the maps when called, so the FakeSystem must outlive the
  // returned source. The application ids and executable names are set when source() runs; later
  // changes to them do not reach it.
  DiscoverySource source() const {
    DiscoverySource source;
    source.environment = [this](std::string_view name) -> std::optional<std::string> {
      const auto found = environment.find(std::string(name));
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    // Key and value name are folded here just as set() folds them, so a lookup succeeds whatever
    // case either side used.
    source.registry_text = [this](RegistryHive hive, RegistryView view, std::string_view key,
                                  std::string_view value) -> std::optional<std::string> {
      const auto found = registry.find({hive, view, lower(key), lower(value)});
      if (found == registry.end()) return std::nullopt;
      return found->second;
    };
    source.file_exists = [this](std::string_view path) { return files.contains(lower(path)); };
    source.product_version = [this](std::string_view path) -> std::optional<std::string> {
      const auto found = product_versions.find(lower(path));
      if (found == product_versions.end()) return std::nullopt;
      return found->second;
    };
    source.application_ids = application_ids;
    // Relative folders are resolved against this one: "runtime" becomes "C:\\Program
    // Files\\Keymoor\\runtime".
    source.executable_folder = "C:\\Program Files\\Keymoor";
    // Gives the default data folder its name, "keymoor.WebView2" in the executable's folder.
    source.executable_stem = "keymoor";
    return source;
  }
};

using enum RegistryHive;

// --- Versions

TEST(RuntimeVersion, ParsesFourNumericPartsOnly) {
  // `parts` is nullopt where the text must be refused. 4294967295 is the largest value of a 32-bit
  // part; 4294967296 has to be rejected rather than wrap round to 0. Leading zeros are accepted,
  // while signs, empty parts and trailing text are not.
  struct Row {
    std::string_view text;
    std::optional<std::array<std::uint32_t, 4>> parts;
  } rows[] = {
      {"120.0.2210.91", std::array<std::uint32_t, 4>{120, 0, 2210, 91}},
      {"86.0.616.0", std::array<std::uint32_t, 4>{86, 0, 616, 0}},
      {"0.0.0.0", std::array<std::uint32_t, 4>{0, 0, 0, 0}},
      {"007.01.02.03", std::array<std::uint32_t, 4>{7, 1, 2, 3}},
      {"4294967295.0.0.1", std::array<std::uint32_t, 4>{4294967295u, 0, 0, 1}},
      {"4294967296.0.0.1", std::nullopt},
      {"120.0.2210", std::nullopt},
      {"120.0.2210.91.1", std::nullopt},
      {"121.0.2277.4 beta", std::nullopt},
      {"120..2210.91", std::nullopt},
      {"120.0.2210.", std::nullopt},
      {".0.2210.91", std::nullopt},
      {"+120.0.2210.91", std::nullopt},
      {"-1.0.0.0", std::nullopt},
      {"12a.0.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    const std::optional<RuntimeVersion> version = parse_runtime_version(row.text);
    // ASSERT leaves the test on a mismatch, so `*row.parts` below is reached only when both sides
    // hold a value.
    ASSERT_EQ(version.has_value(), row.parts.has_value());
    if (version) {
      EXPECT_EQ(version->parts, *row.parts);
    }
  }
  // The parts are kept as numbers, so leading zeros are gone when the version is written out
  // again.
  EXPECT_EQ(to_string(*parse_runtime_version("007.01.02.03")), "7.1.2.3");
}

TEST(RuntimeVersion, OrdersPartByPartAsNumbers) {
  struct Row {
    std::string_view lower, higher;
  } rows[] = {
      {"85.0.564.44", "86.0.616.0"}, {"86.0.615.99", "86.0.616.0"},
      {"86.0.616.0", "86.0.616.1"},  {"9.0.0.0", "10.0.0.0"},
      {"120.0.999.0", "120.0.2210.0"}, {"86.0.616.0", "120.0.2210.91"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lower) + " < " + std::string(row.higher));
    EXPECT_LT(*parse_runtime_version(row.lower), *parse_runtime_version(row.higher));
    EXPECT_GT(*parse_runtime_version(row.higher), *parse_runtime_version(row.lower));
  }
  // Ties the constant to the number that the limit rows and the error texts below spell out.
  EXPECT_EQ(*parse_runtime_version("86.0.616.0"), kMinimumRuntimeVersion);
}

// --- Channels

TEST(ReleaseChannels, ParsesChannelNumberLists) {
  // An entry that is no channel number from 0 to 3 counts as 0, the Runtime: "x,2" gives 0101, the
  // empty entry in "1,,3" gives 1011, and "12" is one bad entry, not channels 1 and 2. Blanks
  // around a number are ignored, and duplicates set the same bit once.
  struct Row {
    std::string_view text;
    // The highest channel number stands leftmost, so "3,1" reads 1010.
    std::string_view bits;  // Canary, Dev, Beta, Runtime
  } rows[] = {
      {"0", "0001"},       {"1", "0010"},     {"2", "0100"},       {"3", "1000"},
      {"0,1,2,3", "1111"}, {"3,1", "1010"},   {" 2 , 3 ", "1100"}, {"1,1", "0010"},
      {"4", "0001"},       {"x,2", "0101"},   {"1,,3", "1011"},    {"12", "0001"},
      {"-1", "0001"},      {"", "0001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + std::string(row.text) + "\"");
    EXPECT_EQ(parse_release_channels(row.text).to_string(), row.bits);
  }
}

TEST(ReleaseChannels, SearchOrderFollowsTheKind) {
  using enum ReleaseChannel;
  // The order within `channels` has no effect: "3,0" gives Runtime, Canary for kind 0 and the
  // reverse for kind 1. Kind "1" is accepted with blanks around it; other texts, such as "2" and
  // "yes", fall back to the most stable channel first.
  struct Row {
    std::string_view channels;
    std::string_view kind;
    std::vector<ReleaseChannel> order;
  } rows[] = {
      {"0,1,2,3", "0", {Runtime, Beta, Dev, Canary}},
      {"0,1,2,3", "1", {Canary, Dev, Beta, Runtime}},
      {"3,0", "0", {Runtime, Canary}},
      {"3,0", "1", {Canary, Runtime}},
      {"2", "1", {Dev}},
      {"1,2", "2", {Beta, Dev}},
      {"1,2", " 1 ", {Dev, Beta}},
      {"1,2", "yes", {Beta, Dev}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.channels) + " kind " + std::string(row.kind));
    EXPECT_EQ(channel_search_order(parse_release_channels(row.channels),
                                   parse_channel_search_kind(row.kind)),
              row.order);
  }
}

TEST(ReleaseChannels, NamesAndUpdaterIds) {
  using enum ReleaseChannel;
  EXPECT_EQ(updater_client_id(Runtime), kRuntimeId);
  EXPECT_EQ(updater_client_id(Beta), kBetaId);
  EXPECT_EQ(updater_client_id(Dev), kDevId);
  EXPECT_EQ(updater_client_id(Canary), kCanaryId);
  // The Runtime has no suffix, so its version text is the bare number, while beta's reads
  // "121.0.2277.4 beta".
  EXPECT_EQ(channel_suffix(Runtime), "");
  EXPECT_EQ(channel_suffix(Beta), "beta");
  EXPECT_EQ(channel_suffix(Dev), "dev");
  EXPECT_EQ(channel_suffix(Canary), "canary");
}

// --- Settings: environment first, then policies

TEST(LoaderSettings, NamesOfVariablesAndPolicies) {
  using enum LoaderSetting;
  // Both names are written out whole, so a change in how either is put together shows up here. The
  // key is relative to the hive, as the same path is read under Machine and User.
  struct Row {
    LoaderSetting setting;
    std::string_view variable, key;
  } rows[] = {
      {BrowserExecutableFolder, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder"},
      {UserDataFolder, "WEBVIEW2_USER_DATA_FOLDER",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\UserDataFolder"},
      {ReleaseChannels, "WEBVIEW2_RELEASE_CHANNELS",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannels"},
      {ChannelSearchKind, "WEBVIEW2_CHANNEL_SEARCH_KIND",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\ChannelSearchKind"},
      {ReleaseChannelPreference, "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannelPreference"},
      {AdditionalBrowserArguments, "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\AdditionalBrowserArguments"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.variable));
    EXPECT_EQ(environment_variable(row.setting), row.variable);
    EXPECT_EQ(policy_key(row.setting), row.key);
  }
}

// The search goes through the variable, then the whole machine hive, then the user's. Within a
// hive the application ids are tried in their order and "*" last, except for UserDataFolder, which
// does not honour "*". The first non-empty text is the answer.
TEST(LoaderSettings, EnvironmentBeforeMachinePolicyBeforeUserPolicy) {
  using enum LoaderSetting;
  struct Row {
    std::string_view name;
    LoaderSetting setting;
    std::function<void(FakeSystem&)> arrange;
    // nullopt stands for a setting found nowhere. An empty text never comes back, because empty
    // values are skipped.
    std::optional<std::string> expected;
  } rows[] = {
      {"nothing set", ReleaseChannels, [](FakeSystem&) {}, std::nullopt},
      {"variable", ReleaseChannels,
       [](FakeSystem& s) { s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "2"; }, "2"},
      {"variable wins over both policies", ReleaseChannels,
       [](FakeSystem& s) {
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "2";
         s.policy(Machine, ReleaseChannels, "keymoor.exe", "1");
         s.policy(User, ReleaseChannels, "keymoor.exe", "3");
       },
       "2"},
      {"empty variable counts as unset", ReleaseChannels,
       [](FakeSystem& s) {
         // The source reports this variable as present but empty, so the reader itself has to
         // treat it as unset and go on to the policies.
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "";
         s.policy(User, ReleaseChannels, "keymoor.exe", "3");
       },
       "3"},
      {"machine policy before user policy", ReleaseChannels,
       [](FakeSystem& s) {
         s.policy(Machine, ReleaseChannels, "keymoor.exe", "1");
         s.policy(User, ReleaseChannels, "keymoor.exe", "3");
       },
       "1"},
      {"machine \"*\" before user's own name", ReleaseChannels,
       [](FakeSystem& s) {
         // The hive decides before the name does: the machine's "*" gives "1" although the user's
         // hive names this very program.
         s.policy(Machine, ReleaseChannels, "*", "1");
         s.policy(User, ReleaseChannels, "keymoor.exe", "3");
       },
       "1"},
      {"own name before \"*\" in one hive", ChannelSearchKind,
       [](FakeSystem& s) {
         s.policy(User, ChannelSearchKind, "*", "0");
         // The upper-case name also shows that a policy matches the application id "keymoor.exe"
         // regardless of case.
         s.policy(User, ChannelSearchKind, "KEYMOOR.EXE", "1");
       },
       "1"},
      {"another program's policy does not count", BrowserExecutableFolder,
       [](FakeSystem& s) { s.policy(Machine, BrowserExecutableFolder, "other.exe", "C:\\rt"); },
       std::nullopt},
      {"application user model id before executable name", UserDataFolder,
       [](FakeSystem& s) {
         // The order of this list decides, not the order in which the policies are written: the id
         // comes first, so its folder wins over the one stored earlier under the executable's
         // name.
         s.application_ids = {"Brightfen.Keymoor", "keymoor.exe"};
         s.policy(Machine, UserDataFolder, "keymoor.exe", "C:\\by-name");
         s.policy(Machine, UserDataFolder, "Brightfen.Keymoor", "C:\\by-id");
       },
       "C:\\by-id"},
      {"no \"*\" for the data folder", UserDataFolder,
       [](FakeSystem& s) { s.policy(Machine, UserDataFolder, "*", "C:\\shared"); },
       std::nullopt},
      {"\"*\" for the browser folder", BrowserExecutableFolder,
       [](FakeSystem& s) { s.policy(User, BrowserExecutableFolder, "*", "C:\\rt"); }, "C:\\rt"},
      {"empty policy counts as unset", ReleaseChannelPreference,
       [](FakeSystem& s) {
         // An empty machine policy does not block the user's; the search carries on to the next
         // hive and finds "1".
         s.policy(Machine, ReleaseChannelPreference, "keymoor.exe", "");
         s.policy(User, ReleaseChannelPreference, "keymoor.exe", "1");
       },
       "1"},
      {"policies of the 32-bit view do not count", ReleaseChannels,
       [](FakeSystem& s) {
         // Uses set() because policy() writes to the native view only. The name and text would
         // otherwise be a valid match.
         s.set(Machine, RegistryView::Updater32, policy_key(ReleaseChannels), "keymoor.exe", "1");
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    // A fresh system for each row, so nothing set by one row can satisfy the next.
    FakeSystem system;
    row.arrange(system);
    EXPECT_EQ(read_loader_setting(system.source(), row.setting), row.expected);
  }
}

// --- Choosing the runtime

struct Found {
  RuntimeSource source;
  // Version and channel suffix as shown to people, for example "122.0.2300.1 dev"; a fixed folder
  // has no suffix.
  std::string version_text;
  // Expected without a trailing backslash, even where the registry, variable or policy had one.
  std::string folder;
};

struct DiscoveryRow {
  std::string_view name;
  std::function<void(FakeSystem&)> arrange;
  std::variant<Found, std::string> expected;  // the runtime, or the error's text
};

// Runs discovery for one row on a new system. The ASSERTs return from this helper alone, so a
// failing row does not keep the following ones from running.
void expect_discovery(const DiscoveryRow& row) {
  SCOPED_TRACE(std::string(row.name));
  FakeSystem system;
  row.arrange(system);
  const Result<WebViewRuntime> runtime = find_runtime(system.source());
  if (const auto* error = std::get_if<std::string>(&row.expected)) {
    // Stops before error() is asked of a runtime that was found; the folder in the output shows
    // which one it was.
    ASSERT_FALSE(runtime.has_value()) << runtime->folder;
    EXPECT_EQ(runtime.error().message, *error);
    return;
  }
  // The error alternative has returned above, so this get cannot throw.
  const Found& found = std::get<Found>(row.expected);
  ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
  EXPECT_EQ(runtime->source, found.source);
  EXPECT_EQ(runtime_version_text(*runtime), found.version_text);
  EXPECT_EQ(runtime->folder, found.folder);
  // Built from the expected folder, so a doubled or missing backslash in the joined path fails
  // here.
  EXPECT_EQ(runtime->client_library, found.folder + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

constexpr std::string_view kMachineBase = "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";
constexpr std::string_view kUserBase = "C:\\users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application";
constexpr std::string_view kBetaBase = "C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application";
constexpr std::string_view kDevBase = "C:\\Program Files (x86)\\Microsoft\\Edge Dev\\Application";
// Canary is a per-user installation, hence the base in the user's profile and the User hive in
// all_channels().
constexpr std::string_view kCanaryBase = "C:\\users\\me\\AppData\\Local\\Microsoft\\Edge SxS\\Application";

// Joins the same way install() does, so the result equals the folder registered for that base and
// version.
std::string in(std::string_view base, std::string_view version) {
  return std::string(base) + "\\" + std::string(version);
}

// Versions rise as stability falls, from 120 to 123. A search that simply took the newest would
// end at Canary, so rows expecting the Runtime prove that channel order decides.
void all_channels(FakeSystem& s) {
  s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
  s.install(Machine, kBetaId, "121.0.2277.4", kBetaBase);
  s.install(Machine, kDevId, "122.0.2300.1", kDevBase);
  s.install(User, kCanaryId, "123.0.2320.0", kCanaryBase);
}

TEST(RuntimeDiscovery, InstalledChannelsInTheirOrder) {
  using enum RuntimeSource;
  const DiscoveryRow rows[] = {
      {"nothing installed", [](FakeSystem&) {},
       std::string(kNoneFound) + "Runtime, Beta, Dev, Canary"},
      {"the Runtime first", all_channels,
       Found{MachineInstall, "120.0.2210.91", in(kMachineBase, "120.0.2210.91")}},
      {"beta when it is the only one",
       [](FakeSystem& s) { s.install(Machine, kBetaId, "121.0.2277.4", kBetaBase); },
       Found{MachineInstall, "121.0.2277.4 beta", in(kBetaBase, "121.0.2277.4")}},
      {"least stable first by variable",
       [](FakeSystem& s) {
         all_channels(s);
         // Kind 1 starts at Canary, the only channel installed for the user, so the source changes
         // along with the version.
         s.environment["WEBVIEW2_CHANNEL_SEARCH_KIND"] = "1";
       },
       Found{UserInstall, "123.0.2320.0 canary", in(kCanaryBase, "123.0.2320.0")}},
      {"least stable first by the older preference variable",
       [](FakeSystem& s) {
         all_channels(s);
         // The older variable is consulted when the search kind is not set, and its "1" has the
         // same meaning.
         s.environment["WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"] = "1";
       },
       Found{UserInstall, "123.0.2320.0 canary", in(kCanaryBase, "123.0.2320.0")}},
      {"search kind wins over the older preference",
       [](FakeSystem& s) {
         all_channels(s);
         // "0" equals the default but is still a set value, so the preference's "1" is not read
         // and the Runtime stays first.
         s.environment["WEBVIEW2_CHANNEL_SEARCH_KIND"] = "0";
         s.environment["WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"] = "1";
       },
       Found{MachineInstall, "120.0.2210.91", in(kMachineBase, "120.0.2210.91")}},
      {"channels restricted to dev and beta",
       [](FakeSystem& s) {
         all_channels(s);
         // Dev is named first, yet Beta is chosen: the list only says which channels are allowed,
         // and their order comes from the search kind.
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "2,1";
       },
       Found{MachineInstall, "121.0.2277.4 beta", in(kBetaBase, "121.0.2277.4")}},
      {"restricted channels, least stable first",
       [](FakeSystem& s) {
         all_channels(s);
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "2,1";
         s.environment["WEBVIEW2_CHANNEL_SEARCH_KIND"] = "1";
       },
       Found{MachineInstall, "122.0.2300.1 dev", in(kDevBase, "122.0.2300.1")}},
      {"only a channel that is not installed",
       [](FakeSystem& s) {
         // The Runtime is installed but not allowed, so nothing is found, and the message names
         // only the channel that was searched.
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "3";
       },
       std::string(kNoneFound) + "Canary"},
      {"channel policy of the machine",
       [](FakeSystem& s) {
         all_channels(s);
         s.policy(Machine, LoaderSetting::ReleaseChannels, "keymoor.exe", "2");
       },
       Found{MachineInstall, "122.0.2300.1 dev", in(kDevBase, "122.0.2300.1")}},
      {"channel variable wins over the channel policy",
       [](FakeSystem& s) {
         all_channels(s);
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "1";
         // On its own this policy leads to Dev, as in the row before; the variable's Beta shows
         // which of the two was used.
         s.policy(Machine, LoaderSetting::ReleaseChannels, "keymoor.exe", "2");
       },
       Found{MachineInstall, "121.0.2277.4 beta", in(kBetaBase, "121.0.2277.4")}},
      {"search kind policy of the user",
       [](FakeSystem& s) {
         all_channels(s);
         s.policy(User, LoaderSetting::ChannelSearchKind, "*", "1");
       },
       Found{UserInstall, "123.0.2320.0 canary", in(kCanaryBase, "123.0.2320.0")}},
  };
  for (const DiscoveryRow& row : rows) expect_discovery(row);
}

TEST(RuntimeDiscovery, WhatCountsAsAnInstallation) {
  using enum RuntimeSource;
  // With no channel setting all four are searched, most stable first, so every failing row here
  // has the same error text. Each of those rows breaks one requirement: the registry view, the
  // library, the minimum version, a usable pv, or a folder that is absolute and named by a
  // version.
  const std::string none = std::string(kNoneFound) + "Runtime, Beta, Dev, Canary";
  const DiscoveryRow rows[] = {
      {"machine-wide before the user's",
       [](FakeSystem& s) {
         // The user's Runtime is newer and written first, yet the machine's 120 wins: within one
         // channel the hive counts before the version.
         s.install(User, kRuntimeId, "121.0.2277.1", kUserBase);
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
       },
       Found{MachineInstall, "120.0.2210.91", in(kMachineBase, "120.0.2210.91")}},
      {"the user's when there is no machine-wide one",
       [](FakeSystem& s) { s.install(User, kRuntimeId, "121.0.2277.1", kUserBase); },
       Found{UserInstall, "121.0.2277.1", in(kUserBase, "121.0.2277.1")}},
      {"the user's when the machine-wide library is gone",
       [](FakeSystem& s) {
         // The registry entries alone are not enough. Without the library the search moves on to
         // the user's hive for the same channel.
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase, false);
         s.install(User, kRuntimeId, "121.0.2277.1", kUserBase);
       },
       Found{UserInstall, "121.0.2277.1", in(kUserBase, "121.0.2277.1")}},
      {"the user's Runtime before a machine-wide beta",
       [](FakeSystem& s) {
         // Both hives are tried for the Runtime before Beta is looked at, so the channel counts
         // before the hive.
         s.install(Machine, kBetaId, "121.0.2277.4", kBetaBase);
         s.install(User, kRuntimeId, "121.0.2277.1", kUserBase);
       },
       Found{UserInstall, "121.0.2277.1", in(kUserBase, "121.0.2277.1")}},
      {"machine keys outside the 32-bit view do not count",
       [](FakeSystem& s) {
         const std::string client(kRuntimeId);
         // Writes what install() would, but in the native view. Version, folder and library are
         // all in order, so the view alone is the reason nothing is found.
         s.set(Machine, RegistryView::Native, "Software\\Microsoft\\EdgeUpdate\\Clients\\" + client,
               "pv", "120.0.2210.91");
         s.set(Machine, RegistryView::Native,
               "Software\\Microsoft\\EdgeUpdate\\ClientState\\" + client, "EBWebView",
               in(kMachineBase, "120.0.2210.91"));
         // Inserted directly and therefore folded by hand, as file_exists looks up lower-case
         // paths.
         s.files.insert(lower(in(kMachineBase, "120.0.2210.91") +
                              "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
       },
       none},
      {"registered but the library is missing",
       [](FakeSystem& s) { s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase, false); },
       none},
      {"85 is too old",
       [](FakeSystem& s) { s.install(Machine, kRuntimeId, "85.0.564.44", kMachineBase); }, none},
      {"just below the minimum",
       [](FakeSystem& s) { s.install(Machine, kRuntimeId, "86.0.615.99", kMachineBase); }, none},
      {"the minimum itself",
       [](FakeSystem& s) { s.install(Machine, kRuntimeId, "86.0.616.0", kMachineBase); },
       Found{MachineInstall, "86.0.616.0", in(kMachineBase, "86.0.616.0")}},
      {"a too old Runtime is passed over for beta",
       [](FakeSystem& s) {
         // 85 is below the minimum of 86.0.616.0. That ends the attempt for this channel but not
         // the search, which goes on to Beta.
         s.install(Machine, kRuntimeId, "85.0.564.44", kMachineBase);
         s.install(Machine, kBetaId, "121.0.2277.4", kBetaBase);
       },
       Found{MachineInstall, "121.0.2277.4 beta", in(kBetaBase, "121.0.2277.4")}},
      {"uninstalled: pv 0.0.0.0",
       [](FakeSystem& s) {
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase, true, "0.0.0.0");
       },
       none},
      {"no pv at all",
       [](FakeSystem& s) {
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
         // Erasing needs the exact stored key, hence lower() on the path; "pv" is lower case
         // already. A key that did not match would erase nothing, and the row would fail by
         // finding the Runtime.
         s.registry.erase({Machine, RegistryView::Updater32,
                           lower("Software\\Microsoft\\EdgeUpdate\\Clients\\" +
                                 std::string(kRuntimeId)),
                           "pv"});
       },
       none},
      {"a folder whose name is no version",
       [](FakeSystem& s) { s.install(Machine, kRuntimeId, "current", kMachineBase, true, "120.0.2210.91"); },
       none},
      {"a relative folder",
       [](FakeSystem& s) {
         // The folder becomes "Application\\120.0.2210.91". The fake has the library under that
         // same relative path, so the row is refused for being relative and not for a missing
         // file.
         s.install(Machine, kRuntimeId, "120.0.2210.91", "Application");
       },
       none},
      {"a folder with a trailing backslash",
       [](FakeSystem& s) {
         s.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
         // Replaces the folder written by install(), while the library stays listed under a single
         // backslash. Discovery has to drop the trailing one before it joins the path.
         s.set(Machine, RegistryView::Updater32,
               "Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::string(kRuntimeId),
               "EBWebView", in(kMachineBase, "120.0.2210.91") + "\\");
       },
       Found{MachineInstall, "120.0.2210.91", in(kMachineBase, "120.0.2210.91")}},
  };
  for (const DiscoveryRow& row : rows) expect_discovery(row);
}

// Once a browser folder is set, the outcome is that folder or an error about it; installed
// channels are not consulted, even when the folder is unusable.
TEST(RuntimeDiscovery, BrowserExecutableFolderWins) {
  using enum RuntimeSource;
  const DiscoveryRow rows[] = {
      {"variable, over an installed Runtime",
       [](FakeSystem& s) {
         // Each installed channel is newer than 119, so the fixed folder is not chosen for its
         // version.
         all_channels(s);
         s.fixed("D:\\runtimes\\fixed", "119.0.2151.97");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\runtimes\\fixed";
       },
       Found{FixedFolder, "119.0.2151.97", "D:\\runtimes\\fixed"}},
      {"policy, with a trailing backslash",
       [](FakeSystem& s) {
         all_channels(s);
         s.fixed("D:\\runtimes\\fixed", "119.0.2151.97");
         s.policy(User, LoaderSetting::BrowserExecutableFolder, "keymoor.exe",
                  "D:\\runtimes\\fixed\\");
       },
       Found{FixedFolder, "119.0.2151.97", "D:\\runtimes\\fixed"}},
      {"variable wins over the policy",
       [](FakeSystem& s) {
         // The two folders hold different versions, so both the version text and the folder tell
         // which setting was followed.
         s.fixed("D:\\by-variable", "119.0.2151.97");
         s.fixed("D:\\by-policy", "118.0.2088.76");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\by-variable";
         s.policy(Machine, LoaderSetting::BrowserExecutableFolder, "keymoor.exe", "D:\\by-policy");
       },
       Found{FixedFolder, "119.0.2151.97", "D:\\by-variable"}},
      {"relative to the executable's folder",
       [](FakeSystem& s) {
         s.fixed("C:\\Program Files\\Keymoor\\runtime", "119.0.2151.97");
         // Joined to the executable's folder. An installation's relative folder is refused
         // instead, as the row further up shows.
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "runtime";
       },
       Found{FixedFolder, "119.0.2151.97", "C:\\Program Files\\Keymoor\\runtime"}},
      {"release channels do not apply to it",
       [](FakeSystem& s) {
         s.fixed("D:\\fixed", "119.0.2151.97");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\fixed";
         // Allows only Canary, which is not installed. The folder is still returned because
         // channels matter only to the search for installations.
         s.environment["WEBVIEW2_RELEASE_CHANNELS"] = "3";
       },
       Found{FixedFolder, "119.0.2151.97", "D:\\fixed"}},
      {"no library there, and no fall-back to the installed one",
       [](FakeSystem& s) {
         // Four usable installations are present, so an error here proves that there is no
         // fall-back.
         all_channels(s);
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\empty";
       },
       std::string("the browser executable folder \"D:\\empty\" has no "
                   "EBWebView\\x64\\EmbeddedBrowserWebView.dll")},
      {"Edge's own browser folder",
       [](FakeSystem& s) {
         // The library and its version are in order, so the location alone causes the refusal. The
         // variable spells it EDGE: the comparison ignores case, while the message quotes the
         // folder as it was given.
         s.fixed("C:\\Program Files (x86)\\Microsoft\\Edge\\Application", "120.0.2210.91");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] =
             "C:\\Program Files (x86)\\Microsoft\\EDGE\\Application";
       },
       std::string("the browser executable folder \"C:\\Program Files (x86)\\Microsoft\\EDGE\\"
                   "Application\" is Microsoft Edge's own, which web views may not use")},
      {"a library without a version",
       [](FakeSystem& s) {
         // The library exists but reports no version, which has its own message, distinct from
         // that of a missing library.
         s.fixed("D:\\fixed", "");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\fixed";
       },
       std::string("the WebView2 Runtime in \"D:\\fixed\" has no readable version")},
      {"a fixed runtime older than the minimum",
       [](FakeSystem& s) {
         // An old installation is silently passed over, but an old fixed folder is an error that
         // names both versions, since no other candidate follows.
         s.fixed("D:\\fixed", "85.0.564.44");
         s.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\fixed";
       },
       std::string("the WebView2 Runtime in \"D:\\fixed\" is version 85.0.564.44, older than "
                   "86.0.616.0")},
  };
  for (const DiscoveryRow& row : rows) expect_discovery(row);
}

TEST(RuntimeDiscovery, UserDataFolder) {
  struct Row {
    std::string_view name;
    std::function<void(FakeSystem&)> arrange;
    // The folder the program asks for. It counts only when neither variable nor policy imposes
    // one; if it is empty too, the name is made from the executable's stem.
    std::string_view requested;
    std::string_view expected;
  } rows[] = {
      {"the program's own", [](FakeSystem&) {}, "C:\\Users\\me\\AppData\\Local\\keymoor",
       "C:\\Users\\me\\AppData\\Local\\keymoor"},
      {"none asked: beside the executable", [](FakeSystem&) {}, "",
       "C:\\Program Files\\Keymoor\\keymoor.WebView2"},
      {"relative to the executable", [](FakeSystem&) {}, "data\\",
       "C:\\Program Files\\Keymoor\\data"},
      {"imposed by variable",
       [](FakeSystem& s) { s.environment["WEBVIEW2_USER_DATA_FOLDER"] = "E:\\profiles"; },
       "C:\\mine", "E:\\profiles"},
      {"imposed by policy, relative",
       [](FakeSystem& s) {
         // An imposed folder is resolved like a requested one, so "profile" lands in the
         // executable's folder.
         s.policy(User, LoaderSetting::UserDataFolder, "keymoor.exe", "profile");
       },
       "C:\\mine", "C:\\Program Files\\Keymoor\\profile"},
      {"variable wins over policy",
       [](FakeSystem& s) {
         s.environment["WEBVIEW2_USER_DATA_FOLDER"] = "E:\\profiles";
         s.policy(Machine, LoaderSetting::UserDataFolder, "keymoor.exe", "F:\\policy");
       },
       "", "E:\\profiles"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    FakeSystem system;
    // A runtime has to be found before its data folder can be asked for. Installing it ahead of
    // arrange() leaves each row with just the setting it is about.
    system.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
    row.arrange(system);
    const Result<WebViewRuntime> runtime = find_runtime(system.source());
    ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
    // This call gets no source, so an imposed folder has to be read during find_runtime and
    // carried in the runtime.
    EXPECT_EQ(user_data_folder_for(*runtime, row.requested), row.expected);
  }
}

// The program's arguments come first and the imposed ones follow after one space. With nothing
// imposed, "--own" must come back without a trailing space.
TEST(RuntimeDiscovery, BrowserArgumentsOfVariableOrPolicyAreAppended) {
  struct Row {
    std::string_view name;
    std::function<void(FakeSystem&)> arrange;
    std::string_view expected;
  } rows[] = {
      {"none imposed", [](FakeSystem&) {}, "--own"},
      {"by variable",
       [](FakeSystem& s) {
         s.environment["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = "--proxy-server=p:8080";
       },
       "--own --proxy-server=p:8080"},
      {"by policy for every program",
       [](FakeSystem& s) {
         s.policy(Machine, LoaderSetting::AdditionalBrowserArguments, "*", "--lang=de");
       },
       "--own --lang=de"},
      {"the variable wins over the policy",
       [](FakeSystem& s) {
         // Variable and policy are not combined: only the variable's text is appended, and
         // "--from-policy" is missing from the result.
         s.environment["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = "--from-variable";
         s.policy(Machine, LoaderSetting::AdditionalBrowserArguments, "keymoor.exe",
                  "--from-policy");
       },
       "--own --from-variable"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    FakeSystem system;
    system.install(Machine, kRuntimeId, "120.0.2210.91", kMachineBase);
    row.arrange(system);
    const Result<WebViewRuntime> runtime = find_runtime(system.source());
    ASSERT_TRUE(runtime.has_value()) << runtime.error().message;
    // As with the data folder, the imposed arguments reach this call inside the runtime.
    EXPECT_EQ(browser_arguments_for(*runtime, "--own"), row.expected);
  }
}

}  // namespace
}  // namespace keymoor::platform::windows
