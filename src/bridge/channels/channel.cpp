#include "bridge/channels/channel.h"

#include <algorithm>
#include <utility>

#include "bridge/json_text.h"
#include "bridge/transport/protocol_headers.h"

namespace keymoor::bridge {
namespace {

constexpr std::string_view channel_prefix = "__CHANNEL__:";

// Writes the bytes as decimal numbers, so 1, 2, 255 becomes `[1,2,255]` and no bytes give `[]`. A
// full inline body of 1023 bytes can take 4093 characters.
std::string byte_array(const Bytes& bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += ']';
  return text;
}

// `message` is inserted unquoted as a JavaScript expression, so callers must pass JSON text or
// script source, not plain text.
std::string run_callback(std::uint32_t callback_id, std::string_view message) {
  std::string script = "window.__BRIDGE_INTERNALS__.runCallback(";
  script += std::to_string(callback_id);
  script += ", ";
  script += message;
  script += ')';
  return script;
}

// The message as the page callback receives it: bare on a reply channel, with its index on a
// page channel.
std::string with_index(std::string value, std::optional<std::uint64_t> index) {
  if (!index) return value;
  return "{ message: " + value + ", index: " + std::to_string(*index) + " }";
}

// The index is written into the script and not stored with the body. For callback 7, data id 3 and
// index 2, the page fetches 3 and then runs callback 7 with `{ message: r, index: 2 }`.
std::string fetch_script(std::uint32_t callback_id, std::uint32_t data_id,
                         std::optional<std::uint64_t> index) {
  std::string received = index ? "{ message: r, index: " + std::to_string(*index) + " }" : "r";
  return "window.__BRIDGE_INTERNALS__.invoke('" + std::string(channel_fetch_command) +
         "', null, { headers: { '" + std::string(channel_id_header) + "': '" +
         std::to_string(data_id) + "' } }).then((r) => window.__BRIDGE_INTERNALS__.runCallback(" +
         std::to_string(callback_id) + ", " + received + ")).catch(console.error)";
}

}  // namespace

std::uint32_t ChannelDataQueue::push(const DocumentRef& document, ChannelBody body) {
  const std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  // A sender on a worker thread may still hold a document that has just been followed.
  if (auto committed = committed_.find(document.label);
      committed != committed_.end() && committed->second > document.generation) {
    return id;
  }
  entries_.insert_or_assign(id, Entry{document, std::move(body)});
  return id;
}

std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t id, const DocumentRef& document) {
  std::lock_guard lock(mutex_);
  auto entry = entries_.find(id);
  if (entry == entries_.end() || entry->second.document != document) return std::nullopt;
  ChannelBody body = std::move(entry->second.body);
  entries_.erase(entry);
  return body;
}

void ChannelDataQueue::document_committed(const DocumentRef& document) {
  std::lock_guard lock(mutex_);
  std::uint64_t& committed = committed_[document.label];
  committed = std::max(committed, document.generation);
  std::erase_if(entries_, [&document](const auto& entry) {
    const DocumentRef& owner = entry.second.document;
    return owner.label == document.label && owner.generation < document.generation;
  });
}

void channel_send(ChannelDataQueue& queue, const ScriptSink& evaluate, const DocumentRef& document,
                  std::uint32_t callback_id, std::optional<std::uint64_t> index, ChannelBody body) {
  if (const auto* json = std::get_if<std::string>(&body); json && json->size() <= max_inline_json) {
    evaluate(document, run_callback(callback_id, with_index(*json, index)));
    return;
  }
  if (const auto* bytes = std::get_if<Bytes>(&body); bytes && bytes->size() <= max_inline_bytes) {
    std::string buffer = "new Uint8Array(" + byte_array(*bytes) + ").buffer";
    evaluate(document, run_callback(callback_id, with_index(std::move(buffer), index)));
    return;
  }
  const std::uint32_t data_id = queue.push(document, std::move(body));
  evaluate(document, fetch_script(callback_id, data_id, index));
}

PageChannel::PageChannel(std::uint32_t callback_id, DocumentRef document, ChannelDataQueue& queue,
                         ScriptSink evaluate, support::QuotaShare share)
    : callback_id_(callback_id),
      document_(std::move(document)),
      queue_(queue),
      evaluate_(std::move(evaluate)),
      share_(std::move(share)) {}

PageChannel::~PageChannel() {
  const std::uint64_t sent = counter_.load();
  evaluate_(document_,
            run_callback(callback_id_, "{ end: true, index: " + std::to_string(sent) + " }"));
}

void PageChannel::send(ChannelBody body) {
  const std::uint64_t index = counter_.fetch_add(1);
  channel_send(queue_, evaluate_, document_, callback_id_, index, std::move(body));
}

// `__CHANNEL__:42` gives 42. A missing prefix and a number that does not parse end in the same
// format error.
Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value) {
  if (!value.is_string()) {
    return fail("invalid type: " + std::string(value.type_name()) + ", expected a string");
  }
  const auto& text = value.get_ref<const std::string&>();
  std::string_view view = text;
  if (view.starts_with(channel_prefix)) {
    if (auto id = parse_decimal_u32(view.substr(channel_prefix.size()))) return *id;
  }
  return fail("invalid channel value `" + text + "`, expected a string in the `" +
              std::string(channel_prefix) + "ID` format");
}

Reply fetch_channel_data(ChannelDataQueue& queue, const Headers& headers,
                         const DocumentRef& caller) {
  auto header = find_header(headers, channel_id_header);
  std::optional<std::uint32_t> id;
  if (header && is_visible_header_value(*header)) id = parse_decimal_u32(*header);
  if (!id) return Reply::fail("missing channel id header");
  auto body = queue.take(*id, caller);
  if (!body) return Reply::fail("data not found");
  if (auto* json = std::get_if<std::string>(&*body)) return Reply::ok_json(std::move(*json));
  return Reply::ok_bytes(std::move(std::get<Bytes>(*body)));
}

}  // namespace keymoor::bridge
