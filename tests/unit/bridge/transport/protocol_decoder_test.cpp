/*
 * Checks how a raw bridge request is decoded into an InvokeRequest, and separately how a command
 * name is taken from a URI and how a media type is parsed. The decoder tests largely start from
 * one well-formed POST, replace or remove headers, and compare the decoded fields or the exact
 * error message. Requests with several faults at once pin the order of the checks: content type
 * syntax, invoke key, Origin, callback id, error id, and the body last. The decoder remembers the
 * last valid Origin between calls, so the test that covers this depends on the order of its rows.
 */
#include "bridge/transport/protocol_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/transport/media_type.h"

namespace keymoor::bridge {
namespace {

using nlohmann::json;

// The percent-encoded form of plugin:app|version, where %3A is the colon and %7C the bar.
constexpr std::string_view kUri = "http://ipc.localhost/plugin%3Aapp%7Cversion";

// A header to replace in (or, with no value, remove from) the well-formed request.
struct HeaderChange {
  // Compared exactly, case included, with the names in good_headers(). A name in another case
  // would leave the original header in place and add a second one beside it.
  std::string name;
  // An empty string differs from no value. For Content-Type, "" sends an empty header and decoding
  // fails with "unknown content type", while nullopt drops the header and the body is taken as raw
  // bytes.
  std::optional<std::string> value;
};

// The two ids differ, 11 and 12, so a decoder that swapped callback and error would be caught. The
// JSON content type sends the body through the JSON parser unless a test replaces it.
Headers good_headers() {
  return {
      {"Content-Type", "application/json"},
      {"Bridge-Invoke-Key", "k3y.of-20-characters"},
      {"Origin", "https://keymoor.example"},
      {"Bridge-Callback", "11"},
      {"Bridge-Error", "12"},
  };
}

// Applies the changes in order, so the last one for a name wins. A replaced header is erased and
// appended, which moves it to the end of the list; a test that cares about header order has to
// compare with the request's own list.
platform::ProtocolRequest post(const std::vector<HeaderChange>& changes,
                               std::string_view body = "{}", std::string_view uri = kUri) {
  platform::ProtocolRequest request;
  request.method = "POST";
  request.uri = std::string(uri);
  // Copied by length, so zero bytes and bytes that are not UTF-8 reach the decoder as given.
  request.body.assign(body.begin(), body.end());
  request.headers = good_headers();
  for (const HeaderChange& change : changes) {
    std::erase_if(request.headers, [&](const auto& header) { return header.first == change.name; });
    if (change.value) request.headers.emplace_back(change.name, *change.value);
  }
  return request;
}

// These removals are combined in one request to show which check runs first: with the key, the
// Origin and both ids gone, the expected message names the key.
const HeaderChange kNoKey{"Bridge-Invoke-Key", std::nullopt};
const HeaderChange kNoOrigin{"Origin", std::nullopt};
const HeaderChange kNoCallback{"Bridge-Callback", std::nullopt};
const HeaderChange kNoError{"Bridge-Error", std::nullopt};

struct FailureRow {
  std::string_view name;
  std::vector<HeaderChange> changes;
  // Does not own its text, so a body built at run time, such as the string of brackets below, must
  // outlive the rows.
  std::string_view body;
  // The complete message, compared for equality. The endpoint puts a decoding error's message into
  // the body of its 500 answer, so new wording here also changes what is sent back.
  std::string_view error;
};

TEST(ProtocolDecoder, FailsWithTheFirstFaultInDecodingOrder) {
  // One level past the limit of 128. The brackets are never closed, so if the depth check did not
  // come first, the row would report a syntax error instead.
  const std::string deep(129, '[');
  // A row with several faults expects the message of the earliest check. The type "json" cannot be
  // parsed and fails before the other headers count, but Text/Plain is well formed and merely
  // unsupported, which is reported only when the body is read. That is why Text/Plain without
  // Bridge-Error complains about the missing header.
  const FailureRow rows[] = {
      // The content type is looked at before any other header.
      {"unparseable content type before all", {{"Content-Type", "json"}, kNoKey, kNoOrigin,
       kNoCallback, kNoError}, "{}", "unknown content type"},
      {"empty content type", {{"Content-Type", ""}}, "{}", "unknown content type"},
      {"no subtype", {{"Content-Type", "application/"}}, "{}", "unknown content type"},
      {"space in essence", {{"Content-Type", "application /json"}}, "{}",
       "unknown content type"},
      {"parameter without value", {{"Content-Type", "application/json; charset"}}, "{}",
       "unknown content type"},
      {"unclosed quoted parameter", {{"Content-Type", "application/json; a=\"b"}}, "{}",
       "unknown content type"},
      // The invoke key comes before the Origin, and both before the ids.
      {"no key, no origin, no ids", {kNoKey, kNoOrigin, kNoCallback, kNoError}, "{}",
       "missing Bridge-Invoke-Key header"},
      {"key with a control byte", {{"Bridge-Invoke-Key", "abc\x01"}, kNoOrigin}, "{}",
       "Bridge invoke key header value must be a string"},
      {"key with DEL", {{"Bridge-Invoke-Key", "abc\x7F"}}, "{}",
       "Bridge invoke key header value must be a string"},
      {"key with a non-ASCII byte", {{"Bridge-Invoke-Key", "cl\xC3\xA9"}}, "{}",
       "Bridge invoke key header value must be a string"},
      {"no origin, no ids", {kNoOrigin, kNoCallback, kNoError}, "{}", "missing Origin header"},
      {"origin not text", {{"Origin", "https://k\xC3\xA9.example"}}, "{}",
       "Origin header value must be a string"},
      {"opaque origin", {{"Origin", "null"}}, "{}", "Origin header is not a valid URL"},
      {"relative origin", {{"Origin", "keymoor.example"}}, "{}",
       "Origin header is not a valid URL"},
      {"empty origin", {{"Origin", ""}}, "{}", "Origin header is not a valid URL"},
      {"callback before error", {kNoCallback, kNoError}, "{}", "missing Bridge-Callback header"},
      {"callback not text", {{"Bridge-Callback", "1\n"}}, "{}",
       "Bridge callback header value must be a string"},
      {"error missing", {kNoError}, "{}", "missing Bridge-Error header"},
      {"error not text", {{"Bridge-Error", "\x80"}}, "{}",
       "Bridge error header value must be a string"},
      // The body is read last.
      {"text/plain", {{"Content-Type", "text/plain"}}, "{}",
       "content type text/plain is not implemented"},
      {"unsupported type found only after the ids",
       {{"Content-Type", " Text/Plain; charset=utf-8 "}, kNoError}, "{}",
       "missing Bridge-Error header"},
      {"type named as written, trimmed", {{"Content-Type", " Text/Plain; charset=utf-8 "}},
       "{}", "content type Text/Plain; charset=utf-8 is not implemented"},
      {"JSON parse failure", {}, "{", "parse error at line 1, column 2: syntax error while "
       "parsing object key - unexpected end of input; expected string literal"},
      {"trailing text after JSON", {}, "[1] [2]", "parse error at line 1, column 5: syntax "
       "error while parsing value - unexpected '['; expected end of input"},
      {"JSON nested too deeply", {}, deep, "JSON nesting deeper than 128 levels"},
      {"a second value after a NUL", {}, std::string_view("[1]\0[2]", 7),
       "parse error at line 1, column 4: syntax error while parsing value - unexpected control "
       "character U+0000 (NUL); expected end of input"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<InvokeRequest> decoded = decode_protocol_request(post(row.changes, row.body));
    // A failed ASSERT leaves the whole test, so error() is not read from a successful result and
    // the remaining rows do not run.
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().message, row.error);
  }
}

// An id is at most one plus sign followed by decimal digits, up to 4294967295, the largest
// unsigned 32-bit value. Leading zeros are accepted, so "007" is 7. The next number, 4294967296,
// is refused rather than wrapped to 0, a minus sign fails even in "-0", and blanks are not
// trimmed.
TEST(ProtocolDecoder, IdsAreUnsigned32BitDecimalNumbers) {
  struct Row {
    std::string_view text;
    std::optional<std::uint32_t> id;
  };
  const Row rows[] = {
      {"0", 0}, {"+0", 0}, {"7", 7}, {"+7", 7}, {"007", 7}, {"4294967295", 4294967295U},
      {"+4294967295", 4294967295U}, {"-1", std::nullopt}, {"-0", std::nullopt},
      {"+", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt}, {"++1", std::nullopt},
      {"4294967296", std::nullopt}, {"99999999999999999999999", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.0", std::nullopt}, {"0x1", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const Row& row : rows) {
    // The quotes make an empty text or an outer blank visible in a failure report.
    SCOPED_TRACE("id \"" + std::string(row.text) + "\"");
    // Only one id header is varied at a time. The other keeps its valid 11 or 12, so the result
    // depends on the text under test.
    for (const std::string_view header : {"Bridge-Callback", "Bridge-Error"}) {
      const Result<InvokeRequest> decoded =
          decode_protocol_request(post({{std::string(header), std::string(row.text)}}));
      if (row.id) {
        ASSERT_TRUE(decoded.has_value()) << header << ": " << decoded.error().message;
        EXPECT_EQ(header == "Bridge-Callback" ? decoded->callback : decoded->error, *row.id);
      } else {
        ASSERT_FALSE(decoded.has_value()) << header;
        EXPECT_EQ(decoded.error().message,
                  header == "Bridge-Callback"
                      ? "Bridge callback header value must be a numeric string"
                      : "Bridge error header value must be a numeric string");
      }
    }
  }
}

TEST(ProtocolDecoder, DecodesAWellFormedRequest) {
  platform::ProtocolRequest request = post({}, R"({"label":"main"})");
  request.headers.emplace_back("X-Extra", "kept");
  // Copied before the request is moved into the decoder, because its headers cannot be relied on
  // afterwards.
  const Headers sent = request.headers;
  const Result<InvokeRequest> decoded = decode_protocol_request(std::move(request));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(decoded->cmd, "plugin:app|version");
  EXPECT_EQ(decoded->invoke_key, "k3y.of-20-characters");
  EXPECT_EQ(decoded->page_url, "https://keymoor.example");
  EXPECT_EQ(decoded->callback, 11U);
  EXPECT_EQ(decoded->error, 12U);
  // Checked before std::get, which throws std::bad_variant_access when the variant holds raw
  // bytes.
  ASSERT_TRUE(std::holds_alternative<json>(decoded->body));
  EXPECT_EQ(std::get<json>(decoded->body), json({{"label", "main"}}));
  EXPECT_EQ(decoded->headers, sent);  // every header, in order and case as sent
}

TEST(ProtocolDecoder, JudgesEachOriginAfreshWhenItChanges) {
  // The last valid Origin is remembered; an invalid one after it must still fail.
  const std::pair<std::string_view, bool> origins[] = {
      {"https://keymoor.example", true}, {"https://keymoor.example", true}, {"null", false},
      {"https://keymoor.example", true}, {"https://keymoor.exam ple", false},
      {"https://other.example", true},   {"null", false},
  };
  for (const auto& [origin, valid] : origins) {
    SCOPED_TRACE(origin);
    const Result<InvokeRequest> decoded =
        decode_protocol_request(post({{"Origin", std::string(origin)}}));
    ASSERT_EQ(decoded.has_value(), valid);
    if (valid) {
      EXPECT_EQ(decoded->page_url, origin);
    } else {
      EXPECT_EQ(decoded.error().message, "Origin header is not a valid URL");
    }
  }
}

TEST(ProtocolDecoder, HeaderNamesAreMatchedWithoutRegardToCase) {
  // Built by hand because post() starts from the usual spellings. The body stays empty, which a
  // JSON content type turns into an empty object, so it causes no failure.
  platform::ProtocolRequest request;
  request.method = "POST";
  request.uri = std::string(kUri);
  request.headers = {{"content-type", "application/json"}, {"BRIDGE-INVOKE-KEY", "key"},
                     {"oRiGiN", "http://ipc.localhost"}, {"bridge-callback", "1"},
                     {"BRIDGE-ERROR", "2"}};
  const Result<InvokeRequest> decoded = decode_protocol_request(std::move(request));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(decoded->invoke_key, "key");
  EXPECT_EQ(decoded->page_url, "http://ipc.localhost");
  EXPECT_EQ(decoded->callback, 1U);
  EXPECT_EQ(decoded->error, 2U);
}

TEST(ProtocolDecoder, BodyFollowsTheContentType) {
  // Not valid JSON, so the raw rows would fail if the parser were used. The length is explicit
  // because a constructor without it would stop at the leading zero byte: 2 bytes, then the 9 of
  // "{not json", make 11.
  const std::string raw("\x00\xFF{not json", 11);
  struct Row {
    std::string_view name;
    std::vector<HeaderChange> changes;
    std::string_view body;
    // Equality of std::variant compares which alternative is held before the value, so empty Bytes
    // and an empty JSON object are different results even though both come from an empty body.
    std::variant<json, Bytes> expected;
  };
  // A Content-Type that is absent, or that holds a control byte such as 0x01 or a non-ASCII byte,
  // selects raw bytes. One that is readable but malformed is an error instead, as the first test
  // shows.
  const Row rows[] = {
      {"missing content type means raw bytes", {{"Content-Type", std::nullopt}}, raw,
       Bytes(raw.begin(), raw.end())},
      {"content type that is not text means raw bytes", {{"Content-Type", "application/json\x01"}},
       raw, Bytes(raw.begin(), raw.end())},
      {"content type with non-ASCII means raw bytes", {{"Content-Type", "text/pl\xC3\xA4in"}},
       raw, Bytes(raw.begin(), raw.end())},
      {"octet-stream", {{"Content-Type", "application/octet-stream"}}, raw,
       Bytes(raw.begin(), raw.end())},
      {"octet-stream in capitals", {{"Content-Type", "Application/Octet-Stream"}}, raw,
       Bytes(raw.begin(), raw.end())},
      {"empty raw body", {{"Content-Type", "application/octet-stream"}}, "", Bytes{}},
      {"empty JSON body is an empty object", {}, "", json::object()},
      {"JSON in capitals", {{"Content-Type", "APPLICATION/JSON"}}, "[1,\"a\"]",
       json::array({1, "a"})},
      {"JSON with parameters", {{"Content-Type", "application/json; charset=UTF-8"}}, "null",
       json(nullptr)},
      {"JSON scalar", {}, " 42 ", json(42)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result<InvokeRequest> decoded = decode_protocol_request(post(row.changes, row.body));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->body, row.expected);
  }
}

TEST(ProtocolDecoder, CommandNameIsThePercentDecodedPath) {
  struct Row {
    std::string_view uri;
    std::string_view cmd;
  };
  // The count of U+FFFD depends on how far a sequence stays well formed. E2 9C is a good start cut
  // short and gives one. C0 can never begin a character and AF cannot stand alone, which gives
  // two; A0 may not follow ED, so ED A0 80 gives three. One expected text is split before its "b"
  // because that letter would otherwise be read as part of the hex escape.
  const Row rows[] = {
      // An encoded "|" is decoded, so the permission check sees the name the page sent.
      {"http://ipc.localhost/plugin%3Aapp%7Cversion", "plugin:app|version"},
      {"ipc://localhost/plugin%3Awindow%7Cinner_size", "plugin:window|inner_size"},
      {"http://ipc.localhost/plugin%3aapp%7cversion", "plugin:app|version"},  // lower-case hex
      {"http://ipc.localhost/plugin:app|version", "plugin:app|version"},
      {"http://ipc.localhost/plugin%3Aapp%7Cversion?x=1#top", "plugin:app|version"},
      {"http://ipc.localhost:8080/a", "a"},
      {"http://ipc.localhost/a%2Fb/c", "a/b/c"},
      {"http://ipc.localhost//a", "/a"},  // only the one leading "/" goes
      {"http://ipc.localhost/", ""},
      {"http://ipc.localhost", ""},
      {"http://ipc.localhost?x", ""},
      {"http://ipc.localhost/%", "%"},  // not an escape: kept
      {"http://ipc.localhost/%zz%4", "%zz%4"},
      {"http://ipc.localhost/%E2%9C%93", "\xE2\x9C\x93"},
      {"http://ipc.localhost/\xE2\x9C\x93", "\xE2\x9C\x93"},
      // Invalid UTF-8: one U+FFFD per maximal ill-formed subsequence.
      {"http://ipc.localhost/a%FFb", "a\xEF\xBF\xBD" "b"},
      {"http://ipc.localhost/%E2%9C", "\xEF\xBF\xBD"},
      {"http://ipc.localhost/%E2%9Cx", "\xEF\xBF\xBDx"},
      {"http://ipc.localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
      {"http://ipc.localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"http://ipc.localhost/%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"http://ipc.localhost/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"http://ipc.localhost/%F0%9F%98", "\xEF\xBF\xBD"},
      {"http://ipc.localhost/%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    // The function is checked directly and again through the decoder, so both must yield the same
    // name. An empty name is no decoding error.
    EXPECT_EQ(command_name_from_uri(row.uri), row.cmd);
    const Result<InvokeRequest> decoded = decode_protocol_request(post({}, "{}", row.uri));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->cmd, row.cmd);
  }
}

TEST(MediaType, ParsesTypeSubtypeAndParameters) {
  struct Row {
    std::string_view text;
    std::optional<MediaType> expected;
  };
  using Params = std::vector<std::pair<std::string, std::string>>;
  // Types, subtypes and parameter names come out in lower case, while values keep their case.
  // Inside quotes a semicolon does not end the parameter and a backslash only protects the next
  // character, so "x; \"y\"" gives x; "y". Empty parameters, as in "a/b;;c=d", are skipped, but a
  // missing name or value refuses the whole text. Blanks may surround a semicolon, not the slash
  // or the equals sign.
  const Row rows[] = {
      {"application/json", MediaType{"application", "json", {}}},
      {"  Application/JSON\t", MediaType{"application", "json", {}}},
      {"text/plain;charset=utf-8", MediaType{"text", "plain", Params{{"charset", "utf-8"}}}},
      {"text/plain ; Charset=UTF-8 ; a=b", MediaType{"text", "plain",
                                                      Params{{"charset", "UTF-8"}, {"a", "b"}}}},
      {"a/b; q=\"x; \\\"y\\\"\"", MediaType{"a", "b", Params{{"q", "x; \"y\""}}}},
      {"a/b;", MediaType{"a", "b", {}}},
      {"a/b;;c=d", MediaType{"a", "b", Params{{"c", "d"}}}},
      {"vnd.x+json/y.z-1", MediaType{"vnd.x+json", "y.z-1", {}}},
      {"", std::nullopt},
      {"json", std::nullopt},
      {"/json", std::nullopt},
      {"a/", std::nullopt},
      {"a/b/c", std::nullopt},
      {"a /b", std::nullopt},
      {"a/ b", std::nullopt},
      {"a/b c", std::nullopt},
      {"a/b; c", std::nullopt},
      {"a/b; c=", std::nullopt},
      {"a/b; c = d", std::nullopt},
      {"a/b; =d", std::nullopt},
      {"a/b; c=\"d", std::nullopt},
      {"a/b; c=\"d\\", std::nullopt},
      {"a(b)/c", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + std::string(row.text) + "\"");
    const std::optional<MediaType> parsed = parse_media_type(row.text);
    // Once both sides agree, skipping the refused rows is enough to make the dereferences of both
    // optionals below valid.
    ASSERT_EQ(parsed.has_value(), row.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->type, row.expected->type);
    EXPECT_EQ(parsed->subtype, row.expected->subtype);
    EXPECT_EQ(parsed->parameters, row.expected->parameters);
  }
}

}  // namespace
}  // namespace keymoor::bridge
