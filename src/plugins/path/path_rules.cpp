#include "plugins/path/path_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace keymoor::plugins {

namespace {

enum class PrefixKind : std::uint8_t {
  None,
  Drive,          // C:
  Unc,            // \\server\share
  VerbatimDrive,  // \\?\C:
  VerbatimUnc,    // \\?\UNC\server\share
  Verbatim,       // \\?\name
  Device,         // \\.\name
};

// Which characters end a part. The verbatim forms hand their text to the file system as it
// stands, so a "/" there is part of a name.
enum class Separators : std::uint8_t { Slash, SlashOrBackslash, Backslash };

bool is_separator(Separators separators, char c) {
  switch (separators) {
    case Separators::Slash: return c == '/';
    case Separators::SlashOrBackslash: return c == '/' || c == '\\';
    case Separators::Backslash: return c == '\\';
  }
  return false;
}

constexpr std::string_view kVerbatim = R"(\\?\)";
constexpr std::string_view kVerbatimUnc = R"(\\?\UNC\)";

// The form of a text as the parser would read it, for the "does it end with a separator"
// checks made on texts being built.
Separators separators_of(PathStyle style, std::string_view text) {
  if (style == PathStyle::Posix) return Separators::Slash;
  return text.starts_with(kVerbatim) ? Separators::Backslash : Separators::SlashOrBackslash;
}

bool ends_with_separator(PathStyle style, std::string_view text) {
  return !text.empty() && is_separator(separators_of(style, text), text.back());
}

struct Components {
  PrefixKind kind = PrefixKind::None;
  std::string_view prefix;  // as written
  std::string_view server;  // UNC forms only
  std::string_view share;
  Separators separators = Separators::Slash;
  // Only a root that is written: the rules never add one after a prefix, because "\\.\C:" is
  // the volume while "\\.\C:\" is its root folder.
  bool root = false;
  std::vector<std::string_view> parts;  // non-empty; "." and ".." included
  bool trailing_separator = false;
};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t part_end(std::string_view text, std::size_t from, Separators separators) {
  while (from < text.size() && !is_separator(separators, text[from])) ++from;
  return from;
}

// "server" then "share", each up to the next separator, from `from`; fills the prefix fields.
void read_share(std::string_view text, std::size_t from, Separators separators, Components& out) {
  const std::size_t server_end = part_end(text, from, separators);
  const std::size_t share_end =
      server_end < text.size() ? part_end(text, server_end + 1, separators) : server_end;
  out.server = text.substr(from, server_end - from);
  out.share = share_end > server_end ? text.substr(server_end + 1, share_end - server_end - 1)
                                     : std::string_view();
  out.prefix = text.substr(0, share_end);
}

void read_windows_prefix(std::string_view text, Components& out) {
  constexpr Separators kAny = Separators::SlashOrBackslash;
  out.separators = kAny;
  if (text.starts_with(kVerbatim)) {
    out.separators = Separators::Backslash;
    const std::string_view rest = text.substr(kVerbatim.size());
    if (text.starts_with(kVerbatimUnc)) {
      out.kind = PrefixKind::VerbatimUnc;
      read_share(text, kVerbatimUnc.size(), Separators::Backslash, out);
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':' &&
               (rest.size() == 2 || rest[2] == '\\')) {
      out.kind = PrefixKind::VerbatimDrive;
      out.prefix = text.substr(0, kVerbatim.size() + 2);
    } else {
      out.kind = PrefixKind::Verbatim;
      out.prefix = text.substr(0, part_end(text, kVerbatim.size(), Separators::Backslash));
    }
    return;
  }
  const bool two_separators =
      text.size() >= 2 && is_separator(kAny, text[0]) && is_separator(kAny, text[1]);
  if (two_separators && text.size() >= 4 && (text[2] == '.' || text[2] == '?') &&
      is_separator(kAny, text[3])) {
    out.kind = PrefixKind::Device;
    out.prefix = text.substr(0, part_end(text, 4, kAny));
  } else if (two_separators && text.size() >= 3 && !is_separator(kAny, text[2])) {
    out.kind = PrefixKind::Unc;
    read_share(text, 2, kAny, out);
  } else if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    out.kind = PrefixKind::Drive;
    out.prefix = text.substr(0, 2);
  }
}

// The prefix and the root of `text`, without its parts: what appending to it depends on.
Components read_start(PathStyle style, std::string_view text) {
  Components out;
  if (style == PathStyle::Windows) read_windows_prefix(text, out);
  const std::string_view rest = text.substr(out.prefix.size());
  out.root = !rest.empty() && is_separator(out.separators, rest.front());
  out.trailing_separator = !rest.empty() && is_separator(out.separators, rest.back());
  return out;
}

// Calls `each` with every part after the prefix of `text`, whose start is `start`, in order.
template <class Each>
void for_each_part(std::string_view text, const Components& start, Each each) {
  const std::string_view rest = text.substr(start.prefix.size());
  for (std::size_t at = 0; at < rest.size();) {
    const std::size_t end = part_end(rest, at, start.separators);
    if (end > at) each(rest.substr(at, end - at));
    at = end + 1;
  }
}

// The last part of `text` that is not ".", found from the end.
std::optional<std::string_view> last_counted_part(std::string_view text, const Components& start) {
  const std::string_view rest = text.substr(start.prefix.size());
  std::size_t end = rest.size();
  while (end > 0) {
    while (end > 0 && is_separator(start.separators, rest[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !is_separator(start.separators, rest[begin - 1])) --begin;
    if (begin == end) break;
    const std::string_view part = rest.substr(begin, end - begin);
    if (part != ".") return part;
    end = begin;
  }
  return std::nullopt;
}

Components split(PathStyle style, std::string_view text) {
  Components out = read_start(style, text);
  // Counted first: a path of a megabyte has hundreds of thousands of parts, and growing the list
  // as they come would copy it over and over.
  std::size_t separators = 0;
  for (char c : text.substr(out.prefix.size())) separators += is_separator(out.separators, c);
  out.parts.reserve(1 + separators);
  for_each_part(text, out, [&out](std::string_view part) { out.parts.push_back(part); });
  return out;
}

// What appending to a text depends on: how its prefix reads, and where it ends.
struct Start {
  PrefixKind kind = PrefixKind::None;
  std::size_t prefix_size = 0;
  Separators separators = Separators::Slash;
  bool root = false;
};

Start start_of(PathStyle style, std::string_view text) {
  if (style == PathStyle::Posix) {
    return {PrefixKind::None, 0, Separators::Slash, !text.empty() && text.front() == '/'};
  }
  const Components read = read_start(style, text);
  return {read.kind, read.prefix.size(), read.separators, read.root};
}

// Appends `path`, whose start is `element`, to `text`, whose start is `onto`, by the rule of
// append_path.
void append_in_place(PathStyle style, std::string& text, const Start& onto, const Start& element,
                     std::string_view path) {
  if (element.kind != PrefixKind::None) {
    text.assign(path);
    return;
  }
  if (element.root) {
    text.resize(onto.prefix_size);
  } else {
    const bool bare_drive = onto.kind == PrefixKind::Drive && text.size() == onto.prefix_size;
    if (!text.empty() && !ends_with_separator(style, text) && !bare_drive) {
      text += path_separator(style);
    }
  }
  const std::size_t tail = text.size();
  text += path;
  if (onto.separators == Separators::Backslash) {
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(tail), text.end(), '/', '\\');
  }
}

// How a prefix is read looks at no more than the first kStartLookahead characters ("\\?\UNC\")
// and, beyond them, at the prefix itself and the character that ends it.
constexpr std::size_t kStartLookahead = 8;

// Whether every text that begins with `text` has the start `start` of `text`: the characters
// the reading looks at are all there, and the prefix ends before the text does.
bool start_settled(const Start& start, std::string_view text) {
  return text.size() >= kStartLookahead && start.prefix_size < text.size();
}

// Names that the plain (non-verbatim) spelling would read as a device, whatever the folder.
bool is_dos_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  std::string upper(stem);
  std::ranges::transform(upper, upper.begin(),
                         [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  constexpr std::array kFixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::ranges::find(kFixed, upper) != kFixed.end()) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  constexpr std::array kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};  // ¹ ² ³ in UTF-8
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         std::ranges::find(kSuperscripts, number) != kSuperscripts.end();
}

// Whether a verbatim part keeps its meaning once the plain spelling is used. The plain spelling
// turns "/" into a separator, reads "." and ".." as steps, strips trailing dots and spaces, and
// maps DOS device names to devices; "?" would turn a server into a new prefix. Length is not
// weighed: the limit of 260 belongs to the API that later opens the path, not to its meaning.
bool reads_the_same_plainly(std::string_view part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of("/?") == std::string_view::npos && !part.ends_with('.') &&
         !part.ends_with(' ') && !is_dos_device_name(part);
}

// The prefix to write: the given one, or for a verbatim drive or UNC path whose every part
// survives the plain spelling, that spelling ("C:", "\\server\share").
// "\\?\C:" without a root is the volume, which "C:" (relative to the drive's current folder)
// is not.
std::string written_prefix(const Components& path, std::span<const std::string_view> names) {
  const bool plain_possible =
      ((path.kind == PrefixKind::VerbatimDrive && path.root) ||
       (path.kind == PrefixKind::VerbatimUnc && reads_the_same_plainly(path.server) &&
        reads_the_same_plainly(path.share))) &&
      std::ranges::all_of(names, reads_the_same_plainly);
  if (!plain_possible) return std::string(path.prefix);
  if (path.kind == PrefixKind::VerbatimDrive) {
    return std::string(path.prefix.substr(kVerbatim.size()));
  }
  return R"(\\)" + std::string(path.server) + '\\' + std::string(path.share);
}

// Writes prefix, root, then names between separators, one name at a time. Right after a bare
// drive a name follows without one: "C:x" and "C:\x" are different paths.
class PathWriter {
 public:
  // `room` is about how long the text will be.
  PathWriter(PathStyle style, std::string prefix, bool bare_drive, bool root, std::size_t room)
      : style_(style),
        text_(std::move(prefix)),
        prefix_size_(text_.size()),
        bare_drive_(bare_drive) {
    text_.reserve(std::max(room, text_.size() + 1));
    if (root && !ends_with_separator(style_, text_)) text_ += path_separator(style_);
  }

  void name(std::string_view name) {
    const bool right_after_drive = bare_drive_ && text_.size() == prefix_size_;
    if (!text_.empty() && !ends_with_separator(style_, text_) && !right_after_drive) {
      text_ += path_separator(style_);
    }
    text_ += name;
  }

  std::string text() && { return std::move(text_); }

 private:
  PathStyle style_;
  std::string text_;
  std::size_t prefix_size_;
  bool bare_drive_;
};

std::string assemble(PathStyle style, std::string prefix, bool bare_drive, bool root,
                     std::span<const std::string_view> names) {
  std::size_t room = prefix.size() + 1;
  for (std::string_view name : names) room += name.size() + 1;
  PathWriter writer(style, std::move(prefix), bare_drive, root, room);
  for (std::string_view name : names) writer.name(name);
  return std::move(writer).text();
}

// The lexical rebuild behind normalize, join and resolve. The names that stay are gathered at
// the front of the parts they come from.
std::string rebuild(PathStyle style, Components path) {
  std::size_t kept = 0;
  for (std::string_view part : path.parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (kept != 0) --kept;
      continue;
    }
    path.parts[kept++] = part;
  }
  path.parts.resize(kept);
  return assemble(style, written_prefix(path, path.parts), path.kind == PrefixKind::Drive,
                  path.root, path.parts);
}

}  // namespace

std::string_view path_separator(PathStyle style) {
  return style == PathStyle::Windows ? "\\" : "/";
}

std::string_view path_delimiter(PathStyle style) {
  return style == PathStyle::Windows ? ";" : ":";
}

std::string normalize_path(PathStyle style, std::string_view path) {
  Components components = split(style, path);
  const bool trailing_separator = components.trailing_separator;
  std::string text = rebuild(style, std::move(components));
  if (!text.empty()) {
    if (trailing_separator && !ends_with_separator(style, text)) text += path_separator(style);
    return text;
  }
  if (path == "." || path == "..") return std::string(path);
  return trailing_separator ? std::string(path_separator(style)) : std::string();
}

std::string join_paths(PathStyle style, std::span<const std::string_view> paths) {
  std::string joined;
  for (std::string_view element : paths) {
    joined += element;
    if (!ends_with_separator(style, element)) joined += path_separator(style);
  }
  std::string text = rebuild(style, split(style, joined));
  return text.empty() ? std::string(".") : text;
}

std::string resolve_paths(PathStyle style, std::string_view current_dir,
                          std::span<const std::string_view> paths) {
  if (paths.empty()) return std::string(current_dir);
  // One text takes every element in place, and its start is read again only where appending
  // may have changed it; reading the whole text again for every element made a long list cost
  // the square of its length.
  std::string built(current_dir);
  Start start = start_of(style, built);
  for (std::string_view path : paths) {
    const Start element = start_of(style, path);
    const bool settled = start_settled(start, built);
    append_in_place(style, built, start, element, path);
    // A relative element goes after a separator and a rooted one after the prefix, its own
    // separator first: either way a settled prefix reads as before. A new prefix costs no more
    // to read than the element did; a start still open is read again, which only the next
    // element or two can need (an unfinished share or verbatim name takes in a part, and ends).
    if (!settled || element.kind != PrefixKind::None) start = start_of(style, built);
  }
  return rebuild(style, split(style, built));
}

std::string append_path(PathStyle style, std::string_view base, std::string_view path) {
  std::string text(base);
  append_in_place(style, text, start_of(style, base), start_of(style, path), path);
  return text;
}

std::string rewrite_under_executable(PathStyle style, std::string_view path) {
  const Components start = read_start(style, path);
  PathWriter writer(style, std::string(), false, false, path.size() + 8);
  if (start.root) writer.name("_root_");
  for_each_part(path, start, [&writer](std::string_view part) {
    if (part != ".") writer.name(part == ".." ? "_up_" : part);
  });
  return std::move(writer).text();
}

// dirname and basename count every part but ".", which names nothing.
Result<std::string> path_dirname(PathStyle style, std::string_view path) {
  const Components start = read_start(style, path);
  PathWriter writer(style, std::string(start.prefix), start.kind == PrefixKind::Drive, start.root,
                    path.size() + 1);
  // Each part is written once the next one shows it was not the last.
  std::optional<std::string_view> held;
  for_each_part(path, start, [&writer, &held](std::string_view part) {
    if (part == ".") return;
    if (held) writer.name(*held);
    held = part;
  });
  if (!held) return fail("path does not have a parent");
  return std::move(writer).text();
}

Result<std::string> path_basename(PathStyle style, std::string_view path,
                                  std::optional<std::string_view> ext) {
  const std::optional<std::string_view> last = last_counted_part(path, read_start(style, path));
  if (!last || *last == "..") return fail("path does not have a basename");
  std::string_view name = *last;
  if (ext && name.size() > ext->size() && name.ends_with(*ext)) name.remove_suffix(ext->size());
  return std::string(name);
}

Result<std::string> path_extname(PathStyle style, std::string_view path) {
  const Result<std::string> name = path_basename(style, path, std::nullopt);
  const std::size_t dot = name ? name->rfind('.') : std::string::npos;
  if (dot == std::string::npos || dot == 0) return fail("path does not have an extension");
  return name->substr(dot + 1);
}

bool path_is_absolute(PathStyle style, std::string_view path) {
  const Components components = read_start(style, path);
  switch (components.kind) {
    case PrefixKind::None: return style == PathStyle::Posix && components.root;
    case PrefixKind::Drive: return components.root;
    default: return true;  // a UNC, verbatim or device prefix starts from a root of its own
  }
}

}  // namespace keymoor::plugins
