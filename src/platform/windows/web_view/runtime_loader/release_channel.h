#pragma once

#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

namespace keymoor::platform::windows {

// The channels a web view runtime comes from, numbered as the WEBVIEW2_RELEASE_CHANNELS
// variable and the ReleaseChannels policy number them. Runtime is the WebView2 Runtime itself;
// the others are preview builds of Microsoft Edge. Edge's own stable browser is none of them:
// web views may not run on it.
enum class ReleaseChannel { Runtime = 0, Beta = 1, Dev = 2, Canary = 3 };

inline constexpr std::size_t kReleaseChannelCount = 4;
// Indexed by channel number.
using ChannelSet = std::bitset<kReleaseChannelCount>;

enum class ChannelSearchKind { MostStable, LeastStable };

// The Edge updater's application id of the channel, the name of its Clients and ClientState
// keys, braces included.
std::string_view updater_client_id(ReleaseChannel channel);
// The channel's name in texts for people: "Runtime", "Beta", "Dev", "Canary".
std::string_view channel_name(ReleaseChannel channel);
// What follows the version, after a space, in the version text of a preview channel's runtime
// ("beta", "dev", "canary"); empty for the Runtime channel.
std::string_view channel_suffix(ReleaseChannel channel);

// A comma-separated list of channel numbers ("0,2"); blanks around an entry do not count, and
// an entry that is not one of 0 to 3 counts as 0, as it does for the runtime's own loader.
ChannelSet parse_release_channels(std::string_view text);
// "1" searches the least stable channel first; anything else keeps the default, most stable
// first. ChannelSearchKind and the older ReleaseChannelPreference share this form.
ChannelSearchKind parse_channel_search_kind(std::string_view text);

// The channels to look at, in the order to look at them: Runtime, Beta, Dev, Canary, or the
// reverse for LeastStable; only those in `allowed`.
std::vector<ReleaseChannel> channel_search_order(const ChannelSet& allowed,
                                                 ChannelSearchKind kind);

}  // namespace keymoor::platform::windows
