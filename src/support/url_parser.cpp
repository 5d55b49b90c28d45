// The basic URL parser: a state machine over the UTF-8 bytes of the input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/url.h"
#include "support/url_encoding.h"
#include "support/url_host.h"
#include "support/utf8.h"

namespace keymoor::url {

namespace {

using detail::EncodeSet;

// Lies outside 0 to 255, the range of the bytes code_point() returns, so no input byte can pass
// for the end.
constexpr int kEof = -1;

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Without the cast, a signed char of 0x80 or more would be negative and count as a control, and
// trimming would eat into non-ASCII characters.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Leading and trailing controls and spaces go; tabs and newlines go from everywhere.
std::string preprocess(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front())) {
    input.remove_prefix(1);
  }
  while (!input.empty() && is_c0_control_or_space(input.back())) {
    input.remove_suffix(1);
  }
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') {
      cleaned.push_back(c);
    }
  }
  // This comes after the removal because a dropped tab or newline can bring bytes together that
  // were apart before.
  return utf8::well_formed(cleaned);
}

// Accepts "C|" as well as "C:"; path() rewrites the first form to the second when it stores the
// segment.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && detail::is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// The letter must fill a whole segment: "C:/x" and "C|?q" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) {
    return false;
  }
  if (text.size() == 2) {
    return true;
  }
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (detail::to_ascii_lower(a[i]) != detail::to_ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Path encoding leaves "%" alone, so an escaped dot arrives here still escaped and has to be
// matched in that spelling, in either case.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

}  // namespace

// Reads the input one byte at a time: run() passes the byte to step(), which calls the handler of
// the current state. A handler fills url_, may choose the next state, and returns false to fail
// the whole parse. As run() advances pointer_ after each step, a handler that leaves its byte to
// the next state first moves pointer_ back by one. Handlers share buffer_, so each one clears it
// once its text is used, except where file_host() leaves a drive letter for path(). An object
// serves one run, which moves url_ out.
class Parser {
  enum class State : std::uint8_t {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

 public:
  Parser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

  std::optional<Url> run() {
    pointer_ = 0;
    while (true) {
      if (!step(code_point(pointer_))) {
        return std::nullopt;
      }
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
        return std::move(url_);
      }
      ++pointer_;
    }
  }

 private:
  int code_point(std::ptrdiff_t index) const {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(input_.size())) {
      return kEof;
    }
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(index)]);
  }

  // The input after the current code point.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }

  // The input from the current code point on.
  std::string_view rest() const {
    const auto here = static_cast<std::size_t>(pointer_);
    return here < input_.size() ? std::string_view(input_).substr(here) : std::string_view();
  }

  bool special() const { return is_special_scheme(url_.scheme_); }

  // "/" ends a segment or an authority everywhere; "\" does too in special URLs.
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }

  bool ends_authority(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }

  bool base_is_file() const { return base_ != nullptr && base_->scheme_ == "file"; }

  void start_query() {
    // The optional must hold a string before query() appends through it. It also records that a
    // "?" was there: "a?" has an empty query, "a" has none.
    url_.query_ = std::string();
    state_ = State::Query;
  }

  void start_fragment() {
    url_.fragment_ = std::string();
    state_ = State::Fragment;
  }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  void shorten_path() {
    std::vector<std::string>& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) {
      path.pop_back();
    }
  }

  bool step(int c) {
    switch (state_) {
      case State::SchemeStart: return scheme_start(c);
      case State::Scheme: return scheme(c);
      case State::NoScheme: return no_scheme(c);
      case State::SpecialRelativeOrAuthority: return special_relative_or_authority(c);
      case State::PathOrAuthority: return path_or_authority(c);
      case State::Relative: return relative(c);
      case State::RelativeSlash: return relative_slash(c);
      case State::SpecialAuthoritySlashes: return special_authority_slashes(c);
      case State::SpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
      case State::Authority: return authority(c);
      case State::Host: return host(c);
      case State::Port: return port(c);
      case State::File: return file(c);
      case State::FileSlash: return file_slash(c);
      case State::FileHost: return file_host(c);
      case State::PathStart: return path_start(c);
      case State::Path: return path(c);
      case State::OpaquePath: return opaque_path(c);
      case State::Query: return query(c);
      case State::Fragment: return fragment(c);
    }
    return false;
  }

  bool scheme_start(int c) {
    if (detail::is_ascii_alpha(c)) {
      buffer_.push_back(detail::to_ascii_lower(static_cast<char>(c)));
      state_ = State::Scheme;
    } else {
      state_ = State::NoScheme;
      // Empty input comes this way too: no_scheme() then sees kEof and can still resolve it
      // against a base.
      --pointer_;
    }
    return true;
  }

  bool scheme(int c) {
    if (detail::is_ascii_alpha(c) || detail::is_ascii_digit(c) || c == '+' || c == '-' ||
        c == '.') {
      buffer_.push_back(detail::to_ascii_lower(static_cast<char>(c)));
      return true;
    }
    if (c != ':') {
      // Not a scheme after all: read the input again as a relative reference.
      buffer_.clear();
      state_ = State::NoScheme;
      // run() raises this to 0, so no_scheme() starts at the first byte.
      pointer_ = -1;
      return true;
    }
    url_.scheme_ = std::move(buffer_);
    // A moved-from string has no guaranteed content, and later states expect an empty buffer.
    buffer_.clear();
    if (url_.scheme_ == "file") {
      state_ = State::File;
    } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::PathOrAuthority;
      ++pointer_;
    } else {
      url_.opaque_path_ = std::string();
      state_ = State::OpaquePath;
    }
    return true;
  }

  // An input without a scheme needs a base. A base with an opaque path has no segments to resolve
  // against, so it takes nothing but a fragment: "#x" against "mailto:a" gives "mailto:a#x".
  bool no_scheme(int c) {
    if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
      return false;
    }
    if (base_->has_opaque_path()) {
      url_.scheme_ = base_->scheme_;
      url_.opaque_path_ = base_->opaque_path_;
      url_.query_ = base_->query_;
      start_fragment();
    } else {
      state_ = base_is_file() ? State::File : State::Relative;
      --pointer_;
    }
    return true;
  }

  bool special_relative_or_authority(int c) {
    if (c == '/' && remaining().starts_with('/')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::Relative;
      --pointer_;
    }
    return true;
  }

  bool path_or_authority(int c) {
    if (c == '/') {
      state_ = State::Authority;
    } else {
      state_ = State::Path;
      --pointer_;
    }
    return true;
  }

  bool relative(int c) {
    // Must come before is_slash(), which looks at url_.scheme_ to decide whether "\" counts as a
    // slash.
    url_.scheme_ = base_->scheme_;
    if (is_slash(c)) {
      state_ = State::RelativeSlash;
      return true;
    }
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // A new path drops the base's query and last segment: "c" against "/a/b?q" gives "/a/c".
      // Empty input skips this branch and keeps both; the base's fragment is not copied in either
      // case.
      url_.query_.reset();
      shorten_path();
      state_ = State::Path;
      --pointer_;
    }
    return true;
  }

  bool relative_slash(int c) {
    if (is_slash(c)) {
      state_ = special() ? State::SpecialAuthorityIgnoreSlashes : State::Authority;
    } else {
      copy_authority_from_base();
      state_ = State::Path;
      --pointer_;
    }
    return true;
  }

  bool special_authority_slashes(int c) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return true;
  }

  bool special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::Authority;
      --pointer_;
    }
    return true;
  }

  // Collects everything up to the end of the authority; each "@" turns what came before it
  // into user info, so only the text after the last "@" is the host.
  bool authority(int c) {
    if (c == '@') {
      if (at_sign_seen_) {
        // The "@" met before this one belongs to the user info after all, so it goes back in
        // escaped: "a@b@h" has the username "a%40b" and the host "h".
        buffer_.insert(0, "%40");
      }
      at_sign_seen_ = true;
      for (const char byte : buffer_) {
        // The first ":" divides name from password and is stored in neither. Later ones are data:
        // "u:p:q@h" has the password "p%3Aq".
        if (byte == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
        detail::append_encoded(target, static_cast<unsigned char>(byte), EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) {
        return false;
      }
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  bool set_host_from_buffer() {
    std::optional<url::Host> parsed = detail::parse_host(buffer_, special());
    if (!parsed) {
      return false;
    }
    url_.host_ = std::move(*parsed);
    buffer_.clear();
    return true;
  }

  bool host(int c) {
    // Colons within brackets are part of an IPv6 address: in "[::1]:8080" just the last one starts
    // the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty() || !set_host_from_buffer()) {
        return false;
      }
      state_ = State::Port;
    } else if (ends_authority(c)) {
      --pointer_;
      // A special URL that gets here needs a host. File URLs, which may go without one, are read
      // by file_host() instead.
      if (special() && buffer_.empty()) {
        return false;
      }
      if (!set_host_from_buffer()) {
        return false;
      }
      state_ = State::PathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  bool port(int c) {
    if (detail::is_ascii_digit(c)) {
      // Leading zeros are allowed, so the value, not the text, is bounded.
      port_value_ = port_value_ * 10 + static_cast<std::uint32_t>(c - '0');
      // Checking at each digit also keeps the sum from overflowing: the largest value it can reach
      // is 65535 * 10 + 9, which fits 32 bits.
      if (port_value_ > 65535) {
        return false;
      }
      port_digits_seen_ = true;
      return true;
    }
    if (!ends_authority(c)) {
      return false;
    }
    // A colon with no digits after it is accepted, and the port stays absent.
    if (port_digits_seen_) {
      const auto number = static_cast<std::uint16_t>(port_value_);
      if (number == default_port(url_.scheme_)) {
        url_.port_.reset();
      } else {
        url_.port_ = number;
      }
    }
    state_ = State::PathStart;
    --pointer_;
    return true;
  }

  bool file(int c) {
    url_.scheme_ = "file";
    url_.host_ = url::Host{HostKind::Empty, ""};
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
      return true;
    }
    if (base_is_file()) {
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(rest())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::Path;
        --pointer_;
      }
      return true;
    }
    state_ = State::Path;
    --pointer_;
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return true;
    }
    if (base_is_file()) {
      url_.host_ = base_->host_;
      if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
          is_normalized_windows_drive_letter(base_->path_[0])) {
        url_.path_.push_back(base_->path_[0]);
      }
    }
    state_ = State::Path;
    --pointer_;
    return true;
  }

  bool file_host(int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    // The byte that ended the host is left for the next state in each of the branches below.
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/" names a drive, not a host; the path state takes the buffer over.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host_ = url::Host{HostKind::Empty, ""};
      state_ = State::PathStart;
    } else {
      if (!set_host_from_buffer()) {
        return false;
      }
      if (url_.host_->kind == HostKind::Domain && url_.host_->text == "localhost") {
        url_.host_ = url::Host{HostKind::Empty, ""};
      }
      state_ = State::PathStart;
    }
    return true;
  }

  bool path_start(int c) {
    if (special()) {
      state_ = State::Path;
      if (c != '/' && c != '\\') {
        --pointer_;
      }
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') {
        --pointer_;
      }
    }
    return true;
  }

  bool path(int c) {
    if (!(c == kEof || c == '?' || c == '#' || is_slash(c))) {
      detail::append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      return true;
    }
    const bool ends_in_slash = is_slash(c);
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!ends_in_slash) {
        // A dot segment that ends the path leaves an empty segment, which becomes the trailing
        // slash: "/a/b/.." gives "/a/", while "/a/b/../c" gives "/a/c".
        url_.path_.emplace_back();
      }
    } else if (is_single_dot_segment(buffer_)) {
      if (!ends_in_slash) {
        url_.path_.emplace_back();
      }
    } else {
      // This applies to the first segment alone, where "C|" becomes "C:", the form that
      // shorten_path() recognises as a drive.
      if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      // Empty segments are kept, so "/a//b" does not collapse to "/a/b".
      url_.path_.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    }
    return true;
  }

  bool opaque_path(int c) {
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // An opaque path has no segments, so slashes and dots are plain text here, and a space
      // inside it stays a space.
      detail::append_encoded(*url_.opaque_path_, static_cast<unsigned char>(c),
                             EncodeSet::C0Control);
    }
    return true;
  }

  bool query(int c) {
    if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // The sets differ in the single quote: "?it's" becomes "?it%27s" in an https URL and stays
      // as written under a scheme that is not special.
      const EncodeSet set = special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
      detail::append_encoded(*url_.query_, static_cast<unsigned char>(c), set);
    }
    return true;
  }

  // Nothing but the end of the input closes a fragment, so "#a#b" holds "a#b".
  bool fragment(int c) {
    if (c != kEof) {
      detail::append_encoded(*url_.fragment_, static_cast<unsigned char>(c),
                             EncodeSet::Fragment);
    }
    return true;
  }

  std::string input_;
  // Borrowed, and null when there is no base; it must stay alive until run() returns.
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  // Signed, because going back from the first byte puts it at -1 until run() advances it.
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool port_digits_seen_ = false;
  std::uint32_t port_value_ = 0;
};

// What is taken from `base` is copied, so the result does not depend on it after the call.
std::optional<Url> parse(std::string_view input, const Url* base) {
  return Parser(input, base).run();
}

}  // namespace keymoor::url
