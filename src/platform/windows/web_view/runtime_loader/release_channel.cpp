#include "platform/windows/web_view/runtime_loader/release_channel.h"

#include <algorithm>
#include <array>

namespace keymoor::platform::windows {
namespace {

struct ChannelFacts {
  std::string_view client_id;
  std::string_view name;
  std::string_view suffix;
};

// Index = channel number. The Runtime's id is Microsoft's documented one; the preview
// channels' ids are Edge Beta's, Dev's and Canary's application ids in the Edge updater.
constexpr std::array<ChannelFacts, kReleaseChannelCount> kChannels{{
    {"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "Runtime", ""},
    {"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "Beta", "beta"},
    {"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "Dev", "dev"},
    {"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "Canary", "canary"},
}};

const ChannelFacts& facts(ReleaseChannel channel) {
  return kChannels[static_cast<std::size_t>(channel)];
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string_view updater_client_id(ReleaseChannel channel) { return facts(channel).client_id; }
std::string_view channel_name(ReleaseChannel channel) { return facts(channel).name; }
std::string_view channel_suffix(ReleaseChannel channel) { return facts(channel).suffix; }

ChannelSet parse_release_channels(std::string_view text) {
  ChannelSet channels;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = trimmed(text.substr(0, comma));
    const bool known = entry.size() == 1 && entry[0] >= '0' && entry[0] <= '3';
    channels.set(known ? static_cast<std::size_t>(entry[0] - '0') : 0);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return channels;
}

ChannelSearchKind parse_channel_search_kind(std::string_view text) {
  return trimmed(text) == "1" ? ChannelSearchKind::LeastStable : ChannelSearchKind::MostStable;
}

std::vector<ReleaseChannel> channel_search_order(const ChannelSet& allowed,
                                                 ChannelSearchKind kind) {
  std::vector<ReleaseChannel> order;
  for (std::size_t number = 0; number < kReleaseChannelCount; ++number) {
    if (allowed.test(number)) order.push_back(static_cast<ReleaseChannel>(number));
  }
  if (kind == ChannelSearchKind::LeastStable) std::ranges::reverse(order);
  return order;
}

}  // namespace keymoor::platform::windows
