#include "bridge/json_text.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "bridge/json_reader.h"

namespace keymoor::bridge {
namespace {

using json = nlohmann::json;
using Sax = nlohmann::json_sax<json>;

// The parser's exception text without its "[json.exception.parse_error.101] " tag, which
// names a library exception class and says nothing to a reader of the message.
std::string describe(const json::exception& ex) {
  std::string_view text = ex.what();
  constexpr std::string_view kTag = "[json.exception.";
  if (text.starts_with(kTag)) {
    const std::size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

// Builds the value from parser events; the library's own builder has no nesting limit.
class LimitedDomBuilder final : public Sax {
 public:
  explicit LimitedDomBuilder(std::size_t max_nesting) : max_nesting_(max_nesting) {}

  bool null() override { return place(json(nullptr)) != nullptr; }
  bool boolean(bool value) override { return place(json(value)) != nullptr; }
  bool number_integer(number_integer_t value) override { return place(json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override {
    return place(json(value)) != nullptr;
  }
  bool number_float(number_float_t value, const string_t& /*text*/) override {
    return place(json(value)) != nullptr;
  }
  bool string(string_t& value) override { return place(json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) override {
    return place(json::binary(std::move(value))) != nullptr;
  }
  bool start_object(std::size_t /*elements*/) override { return open(json::object()); }
  bool key(string_t& name) override {
    // Creates the member as null, or finds the existing one, so with {"a":1,"a":2} the second
    // value overwrites the first and the result holds 2.
    slot_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*elements*/) override { return open(json::array()); }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const json::exception& ex) override {
    error_ = describe(ex);
    return false;
  }

  Result<json> finish(bool parsed) {
    // The stored error is tested first because a nesting refusal also makes the parse return
    // false, and its own text should reach the caller.
    if (error_) return fail(std::move(*error_));
    if (!parsed) return fail("parse error: incomplete JSON text");
    return std::move(root_);
  }

 private:
  // Puts a value where the parser currently stands: at the root, at the end of the innermost
  // array, or in the member chosen by the last key. The returned address lets open() go on filling
  // a container in place.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json* container = open_.back();
    if (container->is_array()) {
      container->push_back(std::move(value));
      // Growing an array may move its earlier elements, but those are already closed. An array
      // gets no new element while a child of it is open, so the pointers in open_ stay valid.
      return &container->back();
    }
    *slot_ = std::move(value);
    // After a nested object closes, slot_ still points inside it; the next key event resets it
    // before another member value arrives.
    return slot_;
  }

  bool open(json container) {
    // The size is the number of containers already open, so with a limit of 128 the 128th level is
    // accepted and the 129th refused. Testing before place() keeps the refused container out of
    // the value.
    if (open_.size() >= max_nesting_) {
      error_ = "JSON nesting deeper than " + std::to_string(max_nesting_) + " levels";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  std::size_t max_nesting_;
  json root_;
  std::vector<json*> open_;  // containers still being filled, innermost last
  json* slot_ = nullptr;     // member of the innermost object that the next value fills
  std::optional<std::string> error_;
};

// Accepts every event; only a syntax fault stops it.
class Checker final : public Sax {
 public:
  bool null() override { return true; }
  bool boolean(bool /*value*/) override { return true; }
  bool number_integer(number_integer_t /*value*/) override { return true; }
  bool number_unsigned(number_unsigned_t /*value*/) override { return true; }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return true; }
  bool string(string_t& /*value*/) override { return true; }
  bool binary(binary_t& /*value*/) override { return true; }
  bool start_object(std::size_t /*elements*/) override { return true; }
  bool key(string_t& /*name*/) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t /*elements*/) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const json::exception& ex) override {
    error_ = describe(ex);
    return false;
  }

  Status finish(bool parsed) {
    if (error_) return fail(std::move(*error_));
    if (!parsed) return fail("parse error: incomplete JSON text");
    return {};
  }

 private:
  std::optional<std::string> error_;
};

// The library's lexer takes a NUL byte for the end of the input, so it reads `{"a":1}\0{"b":2}`
// as `{"a":1}`. A NUL inside a string or before the value is a fault it reports itself, so a
// NUL in a text it accepted stands after the value, where nothing but whitespace may. The
// description keeps the library's form and counts lines and columns as it does.
Status refuse_nul_after_value(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return {};
  const std::string_view before = text.substr(0, nul);
  const auto breaks = std::count(before.begin(), before.end(), '\n');
  const std::size_t line_start = before.rfind('\n') + 1;  // npos + 1 == 0 on the first line
  return fail("parse error at line " + std::to_string(breaks + 1) + ", column " +
              std::to_string(nul - line_start + 1) +
              ": syntax error while parsing value - unexpected control character U+0000 (NUL); "
              "expected end of input");
}

}  // namespace

Result<json> parse_json_text(std::string_view text) {
  if (std::optional<json> value = read_json_quickly(text, kMaxJsonNesting)) {
    return std::move(*value);
  }
  // What the quick reader leaves, the library reads: its verdict and its description of the
  // first fault are the ones a page gets.
  LimitedDomBuilder builder(kMaxJsonNesting);
  const bool parsed = json::sax_parse(text, &builder);
  Result<json> value = builder.finish(parsed);
  if (!value) return value;
  if (Status whole = refuse_nul_after_value(text); !whole) return std::unexpected(whole.error());
  return value;
}

Status check_json_text(std::string_view text) {
  Checker checker;
  const bool parsed = json::sax_parse(text, &checker);
  if (Status valid = checker.finish(parsed); !valid) return valid;
  return refuse_nul_after_value(text);
}

void release_json(json& value) {
  std::vector<json*> containers;  // every container, each before those inside it
  std::vector<json*> pending{&value};
  while (!pending.empty()) {
    json* current = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    containers.push_back(current);
    for (json& member : *current) {
      if (member.is_structured()) pending.push_back(&member);
    }
  }
  // Emptied innermost first, a container holds only scalars and emptied containers when its
  // turn comes, which the library destroys without moving anything.
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) (*it)->clear();
  value = nullptr;
}

std::string json_string(std::string_view text) {
  // Printable ASCII without a quote or a backslash is written as it stands, which is what the
  // library would write too, without its walk over every byte (paths and texts run to a
  // megabyte).
  const bool as_it_stands = std::ranges::all_of(text, [](char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  if (!as_it_stands) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  std::string literal;
  literal.reserve(text.size() + 2);
  literal += '"';
  literal += text;
  literal += '"';
  return literal;
}

std::string json_dump(const json& value) {
  if (const auto* text = value.get_ptr<const json::string_t*>()) return json_string(*text);
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace keymoor::bridge
