/*
 * Table-driven checks of textual path rules in Windows and POSIX style, both on any host, since
 * the style is an argument of the calls. A row pairs an input with the exact text or error
 * expected, and a loop feeds it to the function under test with the row's description as trace.
 * The functions treat the same text differently: normalising keeps one trailing separator, joining
 * and resolving drop it, and appending cleans up nothing. A change to one rule can therefore be
 * right for one table and break another.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/path/path_rules.h"

namespace keymoor::plugins {
namespace {

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

// The failing rows compare these texts with the whole error message, so rewording a message in the
// path rules means changing it here too.
constexpr const char* kNoParent = "path does not have a parent";
constexpr const char* kNoBasename = "path does not have a basename";
constexpr const char* kNoExtension = "path does not have an extension";

// nullopt in `want` means the call fails with `error`.
void expect_result(const Result<std::string>& got, const std::optional<std::string>& want,
                   const char* error) {
  // A failed ASSERT returns from this helper alone, not from the test that called it. The caller
  // goes on with its next check and its next row, so one run shows every mismatch. The ASSERT in
  // each branch also keeps the line after it from reading a value or an error that the result does
  // not hold.
  if (want) {
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(*got, *want);
  } else {
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error().message, error);
  }
}

// `count` copies of `element`, then `last`.
std::vector<std::string> repeated(const std::string& element, int count, const std::string& last) {
  // The count must not be negative, because the cast would turn it into a huge size.
  // repeated("..", 2, "x") gives "..", "..", "x", so the list is one longer than the count.
  std::vector<std::string> elements(static_cast<std::size_t>(count), element);
  elements.push_back(last);
  return elements;
}

// A count of zero or less gives an empty text. The Resolve table passes a raw string, so its \n is
// a backslash and the letter n, not a line break, and 999 copies make 1998 characters.
std::string repeated_text(const std::string& text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// Shared by the tests whose function turns one text into another and cannot fail. Tests with
// lists, several results or errors declare their own row type.
struct TextCase {
  const char* why;
  PathStyle style;
  std::string path;
  std::string want;
};

// A name is cancelled by a parent part after it, and a parent part with nothing left to cancel is
// dropped, not kept. For ..\a\..\..\b the first parent vanishes, a is added and then removed, the
// next parent vanishes, and b is left. A lone . or .. is returned as it is, but with a trailing
// separator it becomes a root. Drive roots and shares are not removed by parents.
TEST(PathRules, Normalize) {
  const TextCase cases[] = {
      {"current directory", kWin, ".", "."},
      {"parent directory", kWin, "..", ".."},
      {"empty", kWin, "", ""},
      {"dot slash becomes a root", kWin, "./", R"(\)"},
      {"dot backslash becomes a root", kWin, R"(.\)", R"(\)"},
      {"parent with separator becomes a root", kWin, "../", R"(\)"},
      {"name undone by parent", kWin, "a/..", ""},
      {"trailing separator kept once", kWin, R"(a/b\\)", R"(a\b\)"},
      {"leading parents vanish", kWin, R"(../..\a)", "a"},
      {"parents beyond the start vanish", kWin, R"(..\a\..\..\b)", "b"},
      {"mixed separators, dots, empty parts", kWin, R"(a/./b//c\d)", R"(a\b\c\d)"},
      {"root without drive", kWin, "/x/", R"(\x\)"},
      {"drive root is never removed", kWin, R"(C:\a\..\..)", R"(C:\)"},
      {"drive with slashes", kWin, "C:/x/./y", R"(C:\x\y)"},
      {"bare drive", kWin, "C:", "C:"},
      {"drive-relative stays relative", kWin, R"(C:x\..\y)", "C:y"},
      {"drive-relative trailing separator", kWin, R"(C:x\)", R"(C:x\)"},
      {"unc share gets no root added", kWin, R"(\\server\share)", R"(\\server\share)"},
      {"unc parent stops at the share", kWin, R"(\\server\share\a\..\..\b)",
       R"(\\server\share\b)"},
      {"unc root kept", kWin, R"(\\server\share\..)", R"(\\server\share\)"},
      {"unc prefix written as given", kWin, "//server/share/a/", R"(//server/share\a\)"},
      {"verbatim drive simplified", kWin, R"(\\?\C:\a\.\b)", R"(C:\a\b)"},
      {"verbatim drive root simplified", kWin, R"(\\?\C:\)", R"(C:\)"},
      {"verbatim drive trailing separator", kWin, R"(\\?\C:\a\)", R"(C:\a\)"},
      {"verbatim volume is not the drive", kWin, R"(\\?\C:)", R"(\\?\C:)"},
      {"verbatim unc simplified", kWin, R"(\\?\UNC\server\share\a\..\b)", R"(\\server\share\b)"},
      {"verbatim unc share simplified", kWin, R"(\\?\UNC\server\share)", R"(\\server\share)"},
      {"verbatim slash is a letter", kWin, R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {"verbatim device name kept", kWin, R"(\\?\C:\dir\NUL)", R"(\\?\C:\dir\NUL)"},
      {"verbatim device name with extension", kWin, R"(\\?\C:\com1.txt)", R"(\\?\C:\com1.txt)"},
      {"verbatim trailing dot kept", kWin, R"(\\?\C:\name.)", R"(\\?\C:\name.)"},
      {"verbatim trailing space kept", kWin, R"(\\?\C:\name \x)", R"(\\?\C:\name \x)"},
      {"device name undone by parent", kWin, R"(\\?\C:\con\..\x)", R"(C:\x)"},
      {"verbatim unc question-mark server", kWin, R"(\\?\UNC\?\share\x)",
       R"(\\?\UNC\?\share\x)"},
      {"verbatim unc without share", kWin, R"(\\?\UNC\server)", R"(\\?\UNC\server)"},
      {"verbatim other kept", kWin, R"(\\?\Volume{1}\a\..\b)", R"(\\?\Volume{1}\b)"},
      {"device", kWin, R"(\\.\COM1)", R"(\\.\COM1)"},
      {"device parts", kWin, R"(\\.\pipe\x\..\y)", R"(\\.\pipe\y)"},
      {"device with slashes", kWin, "//./COM1/x", R"(//./COM1\x)"},
      {"slashed question mark is a device, not verbatim", kWin, "//?/C:/x/../y", R"(//?/C:\y)"},
      {"posix current directory", kPosix, ".", "."},
      {"posix parent directory", kPosix, "..", ".."},
      {"posix empty", kPosix, "", ""},
      {"posix dot slash becomes a root", kPosix, "./", "/"},
      {"posix trailing separator kept once", kPosix, "a//b/./c//", "a/b/c/"},
      {"posix leading parents vanish", kPosix, "../a", "a"},
      {"posix root is never removed", kPosix, "/../a", "/a"},
      {"posix root", kPosix, "/", "/"},
      {"posix name undone by parent", kPosix, "a/..", ""},
      {"posix backslash is a letter", kPosix, R"(a\b/..)", ""},
      {"posix backslash inside a name", kPosix, R"(a\b)", R"(a\b)"},
      {"posix has no drives", kPosix, "C:/x/..", "C:"},
      {"posix has no unc", kPosix, "//server/share", "/server/share"},
  };
  for (const TextCase& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(normalize_path(row.style, row.path), row.want);
    // The expected text goes back in and must come out unchanged, so each `want` has to be a fixed
    // point. It uses `want` and not the first result, so this check stands by itself even when the
    // one above fails.
    EXPECT_EQ(normalize_path(row.style, row.want), row.want) << "normalising twice";
  }
}

TEST(PathRules, Join) {
  struct Case {
    const char* why;
    PathStyle style;
    // Owns the text of the elements; the loop below makes the views that the function takes.
    std::vector<std::string> paths;
    std::string want;
  };
  const Case cases[] = {
      {"empty list", kWin, {}, "."},
      {"parent removes last name", kWin, {R"(a\b\)", R"(..\c)"}, R"(a\c)"},
      {"separators added once", kWin, {"a", "b/", "c"}, R"(a\b\c)"},
      {"trailing separator dropped", kWin, {"a/"}, "a"},
      {"only dots", kWin, {"./", "."}, "."},
      {"leading parents vanish", kWin, {"..", "a"}, "a"},
      {"empty element adds a root", kWin, {"", "a"}, R"(\a)"},
      {"separator after a bare drive", kWin, {"C:", "x"}, R"(C:\x)"},
      {"later absolute element is concatenated", kWin, {R"(C:\a)", R"(C:\b)"}, R"(C:\a\C:\b)"},
      {"unc", kWin, {R"(\\server\share)", "a"}, R"(\\server\share\a)"},
      {"verbatim simplified", kWin, {R"(\\?\C:\a)", R"(..\b)"}, R"(C:\b)"},
      {"verbatim unc simplified", kWin, {R"(\\?\UNC\server\share)", "b"}, R"(\\server\share\b)"},
      {"posix empty list", kPosix, {}, "."},
      {"posix parent removes last name", kPosix, {"a/b/", "../c"}, "a/c"},
      {"posix later absolute element is concatenated", kPosix, {"/a", "/b"}, "/a/b"},
      {"posix empty element adds a root", kPosix, {"", "a"}, "/a"},
      {"posix backslash is a letter", kPosix, {"a", R"(b\c)"}, R"(a/b\c)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    // The views point into the strings of the row. The row is a reference into `cases`, so those
    // strings outlive the call; views of a temporary copy would not.
    const std::vector<std::string_view> paths(row.paths.begin(), row.paths.end());
    EXPECT_EQ(join_paths(row.style, paths), row.want);
  }
}

// Elements are applied from left to right on top of the current directory. One with a drive, share
// or other prefix discards all before it, and one with only a root keeps the prefix: after
// C:\work\app, the elements a, /x, y give C:\x\y. Empty elements add nothing, whereas in Join an
// empty first element adds a root. A drive-relative element is not completed from any directory,
// so D: and y give D:y, where Join would put a separator after the drive.
TEST(PathRules, Resolve) {
  struct Case {
    const char* why;
    PathStyle style;
    std::string current_dir;
    std::vector<std::string> paths;
    std::string want;
  };
  // Two names deep, so the row with four parents in three elements goes past the root by two and
  // must still end at C:\.
  const std::string cwd = R"(C:\work\app)";
  const Case cases[] = {
      {"empty list is the current directory", kWin, cwd, {}, cwd},
      {"empty list returns it as given", kWin, R"(C:\work\.\app\)", {}, R"(C:\work\.\app\)"},
      {"relative names", kWin, cwd, {"a", "..", "b"}, R"(C:\work\app\b)"},
      {"parents stop at the root", kWin, cwd, {"..", R"(..\..)", ".."}, R"(C:\)"},
      {"absolute element discards earlier ones", kWin, cwd, {"a", R"(D:\x)", "y"}, R"(D:\x\y)"},
      {"rooted element keeps the drive", kWin, cwd, {"a", "/x", "y"}, R"(C:\x\y)"},
      {"no trailing separator", kWin, cwd, {"a/", R"(b\)"}, R"(C:\work\app\a\b)"},
      {"drive-relative stays relative", kWin, cwd, {"D:x", "y"}, R"(D:x\y)"},
      {"bare drive", kWin, cwd, {"D:", "y"}, "D:y"},
      {"unc", kWin, cwd, {R"(\\server\share\x)", R"(..\..\y)"}, R"(\\server\share\y)"},
      {"rooted element keeps the unc share", kWin, cwd, {R"(\\server\share\x)", R"(\y)"},
       R"(\\server\share\y)"},
      {"verbatim element with slashes", kWin, cwd, {R"(\\?\C:\x)", "y/z"}, R"(C:\x\y\z)"},
      {"verbatim unc", kWin, cwd, {R"(\\?\UNC\server\share)", "a"}, R"(\\server\share\a)"},
      {"verbatim current directory", kWin, R"(\\?\C:\work)", {"a"}, R"(C:\work\a)"},
      {"posix empty list", kPosix, "/home/me", {}, "/home/me"},
      {"posix relative names", kPosix, "/home/me", {"a", "../b"}, "/home/me/b"},
      {"posix absolute element", kPosix, "/home/me", {"a", "/etc", "x"}, "/etc/x"},
      {"posix parents stop at the root", kPosix, "/home/me", {"../../.."}, "/"},
      {"posix windows text is a name", kPosix, "/home/me", {R"(C:\x)"}, R"(/home/me/C:\x)"},
      {"empty elements add nothing", kWin, cwd, {"", "a", "", "b", ""}, R"(C:\work\app\a\b)"},
      {"each absolute element starts again", kWin, cwd, {"a", R"(D:\x)", "b", R"(E:\y)", "c"},
       R"(E:\y\c)"},
      {"each rooted element starts again on the drive", kWin, cwd, {"a", R"(\b)", "c", "/d"},
       R"(C:\d)"},
      {"a share finished by a rooted element", kWin, cwd, {R"(\\server)", R"(\share)", "x"},
       R"(\\server\share\x)"},
      {"a verbatim name finished by the next element", kWin, cwd, {R"(\\?\)", "name", "x"},
       R"(\\?\name\x)"},
      {"rooted element under a verbatim drive", kWin, cwd, {R"(\\?\C:\x)", "/y/z"}, R"(C:\y\z)"},
      {"a thousand parents stop at the root", kWin, cwd, repeated("..", 1000, "x"), R"(C:\x)"},
      {"a thousand names", kWin, cwd, repeated("n", 1000, ".."),
       R"(C:\work\app)" + repeated_text(R"(\n)", 999)},
      {"posix empty elements add nothing", kPosix, "/home/me", {"", "a", "", "b", ""},
       "/home/me/a/b"},
      {"posix each absolute element starts again", kPosix, "/home/me", {"a", "/b", "c", "/d"},
       "/d"},
      {"posix a thousand parents stop at the root", kPosix, "/home/me", repeated("..", 1000, "x"),
       "/x"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    const std::vector<std::string_view> paths(row.paths.begin(), row.paths.end());
    EXPECT_EQ(resolve_paths(row.style, row.current_dir, paths), row.want);
  }
}

// Appending puts the texts together without normalising, so ..\x stays in the result. A separator
// is added only if the base does not already end in one, and an empty element still adds it:
// C:\base becomes C:\base\. An element with a prefix replaces the base, while one with only a root
// keeps the base's drive or share. A bare drive gets no separator, so C: and x give the
// drive-relative C:x.
TEST(PathRules, Append) {
  struct Case {
    const char* why;
    PathStyle style;
    std::string base;
    std::string path;
    std::string want;
  };
  // Behind a verbatim prefix a slash is an ordinary letter. The appended text is therefore split
  // at its slashes and written with backslashes, so a/b arrives as two names. With a plain base
  // the slash of the element is left as given, as in C:/x.
  const Case cases[] = {
      {"relative", kWin, R"(C:\base)", "x", R"(C:\base\x)"},
      {"base ends with separator", kWin, R"(C:\base/)", "x", R"(C:\base/x)"},
      {"not normalised", kWin, R"(C:\base)", R"(..\x)", R"(C:\base\..\x)"},
      {"empty element", kWin, R"(C:\base)", "", R"(C:\base\)"},
      {"empty base", kWin, "", "x", "x"},
      {"bare drive", kWin, "C:", "x", "C:x"},
      {"prefix replaces", kWin, R"(C:\base)", R"(D:\x)", R"(D:\x)"},
      {"drive-relative replaces", kWin, R"(C:\base)", "D:x", "D:x"},
      {"unc replaces", kWin, "a", R"(\\server\share)", R"(\\server\share)"},
      {"verbatim replaces", kWin, "a", R"(\\?\C:\x)", R"(\\?\C:\x)"},
      {"root keeps drive", kWin, R"(C:\base)", R"(\x)", R"(C:\x)"},
      {"root written as given", kWin, R"(C:\base)", "/x", "C:/x"},
      {"root keeps unc share", kWin, R"(\\server\share\base)", R"(\x)", R"(\\server\share\x)"},
      {"root without base prefix", kWin, R"(a\b)", R"(\x)", R"(\x)"},
      {"verbatim base takes slashes as separators", kWin, R"(\\?\C:\base)", "a/b",
       R"(\\?\C:\base\a\b)"},
      {"root under verbatim base", kWin, R"(\\?\C:\base)", "/x", R"(\\?\C:\x)"},
      {"device base", kWin, R"(\\.\pipe\a)", "b", R"(\\.\pipe\a\b)"},
      {"posix relative", kPosix, "/base", "x", "/base/x"},
      {"posix base ends with separator", kPosix, "/base/", "x", "/base/x"},
      {"posix root replaces", kPosix, "/base", "/x", "/x"},
      {"posix empty base", kPosix, "", "x", "x"},
      {"posix drive text is relative", kPosix, "/base", "C:x", "/base/C:x"},
      {"posix backslash is relative", kPosix, "/base", R"(\x)", R"(/base/\x)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(append_path(row.style, row.base, row.path), row.want);
  }
}

// Drive and share are dropped, a root becomes _root_ and each parent part becomes _up_, so the
// result stays a relative path that does not climb. Parents are replaced and not applied:
// \\?\C:\x\..\y gives _root_\x\_up_\y, with x still there. Different inputs can meet in one
// result, as C:\x and \\server\share\x both give _root_\x.
TEST(PathRules, RewriteUnderExecutable) {
  const TextCase cases[] = {
      {"parent becomes _up_", kWin, "../a", R"(_up_\a)"},
      {"every parent", kWin, R"(..\..\a)", R"(_up_\_up_\a)"},
      {"parent between names", kWin, "a/../b", R"(a\_up_\b)"},
      {"root becomes _root_", kWin, R"(\x\y)", R"(_root_\x\y)"},
      {"drive dropped", kWin, R"(C:\x)", R"(_root_\x)"},
      {"drive-relative", kWin, "C:x", "x"},
      {"unc dropped", kWin, R"(\\server\share\x)", R"(_root_\x)"},
      {"verbatim dropped", kWin, R"(\\?\C:\x\..\y)", R"(_root_\x\_up_\y)"},
      {"dots and trailing separator", kWin, "./a/./b/", R"(a\b)"},
      {"empty", kWin, "", ""},
      {"posix parent", kPosix, "../a", "_up_/a"},
      {"posix root", kPosix, "/etc/x", "_root_/etc/x"},
      {"posix windows text is a name", kPosix, R"(C:\x)", R"(C:\x)"},
  };
  for (const TextCase& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(rewrite_under_executable(row.style, row.path), row.want);
  }
}

// Each row asks for all three answers from one path, because they fail independently: a\.. has the
// parent a, but neither a basename nor an extension. Dot parts and trailing separators are skipped
// before the last part is chosen, but parents are not applied and verbatim prefixes are not
// simplified.
TEST(PathRules, DirnameBasenameExtname) {
  struct Case {
    const char* why;
    PathStyle style;
    std::string path;
    // An empty text is a success and differs from nullopt. The name foo has the empty parent while
    // a root has none, and foo. has an empty extension while foo has none.
    std::optional<std::string> dirname, basename, extname;  // nullopt: fails
  };
  const auto no = std::nullopt;
  // The extension starts after the last dot, unless that dot is the first character of the name.
  // So .bashrc has no extension, but in ..foo the last dot is the second character and the
  // extension is foo.
  const Case cases[] = {
      {"empty", kWin, "", no, no, no},
      {"current directory", kWin, ".", no, no, no},
      {"parent directory", kWin, "..", "", no, no},
      {"single name", kWin, "foo", "", "foo", no},
      {"extension", kWin, "foo.txt", "", "foo.txt", "txt"},
      {"last dot wins", kWin, "archive.tar.gz", "", "archive.tar.gz", "gz"},
      {"trailing dot", kWin, "foo.", "", "foo.", ""},
      {"leading dot only", kWin, ".bashrc", "", ".bashrc", no},
      {"two leading dots", kWin, "..foo", "", "..foo", "foo"},
      {"nested", kWin, R"(a\b\c.txt)", R"(a\b)", "c.txt", "txt"},
      {"trailing separator", kWin, "a/b/", "a", "b", no},
      {"trailing dot part", kWin, "a/b/.", "a", "b", no},
      {"dot part dropped", kWin, "a/./b", "a", "b", no},
      {"ends in parent", kWin, "a/..", "a", no, no},
      {"root", kWin, R"(\)", no, no, no},
      {"under root", kWin, R"(\x)", R"(\)", "x", no},
      {"drive root", kWin, R"(C:\)", no, no, no},
      {"bare drive", kWin, "C:", no, no, no},
      {"drive-relative", kWin, "C:x.y", "C:", "x.y", "y"},
      {"mixed separators", kWin, "C:/x.d/y", R"(C:\x.d)", "y", no},
      {"unc share", kWin, R"(\\server\share)", no, no, no},
      {"unc share root", kWin, R"(\\server\share\)", no, no, no},
      {"unc name", kWin, R"(\\server\share\a.b)", R"(\\server\share\)", "a.b", "b"},
      {"verbatim drive not simplified", kWin, R"(\\?\C:\a\b.c)", R"(\\?\C:\a)", "b.c", "c"},
      {"verbatim slash is a letter", kWin, R"(\\?\C:\a/b.c)", R"(\\?\C:\)", "a/b.c", "c"},
      {"verbatim unc", kWin, R"(\\?\UNC\server\share\f)", R"(\\?\UNC\server\share\)", "f", no},
      {"verbatim volume", kWin, R"(\\?\C:)", no, no, no},
      {"device", kWin, R"(\\.\COM1)", no, no, no},
      {"device name", kWin, R"(\\.\pipe\name)", R"(\\.\pipe\)", "name", no},
      {"posix root", kPosix, "/", no, no, no},
      {"posix nested", kPosix, "/a/b.txt", "/a", "b.txt", "txt"},
      {"posix under root", kPosix, "/a", "/", "a", no},
      {"posix single name", kPosix, "a", "", "a", no},
      {"posix backslash is a letter", kPosix, R"(a\b.c)", "", R"(a\b.c)", "c"},
      {"posix ends in parent", kPosix, "a/b/..", "a/b", no, no},
      {"posix hidden folder", kPosix, ".config/", "", ".config", no},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    expect_result(path_dirname(row.style, row.path), row.dirname, kNoParent);
    // With nullopt as the ending, the whole name comes back; the next test covers the removal of
    // an ending.
    expect_result(path_basename(row.style, row.path, std::nullopt), row.basename, kNoBasename);
    expect_result(path_extname(row.style, row.path), row.extname, kNoExtension);
  }
}

// The ending is compared as plain text, with no dot implied: txt taken from file.txt leaves the
// dot behind, and e.txt leaves fil. An ending that is empty, does not match or equals the whole
// name leaves the name unchanged.
TEST(PathRules, BasenameRemovesExtension) {
  struct Case {
    const char* why;
    PathStyle style;
    std::string path;
    std::string ext;
    // Fails only when the path has no basename. An ending that does not match is no failure.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"with dot", kWin, "a/file.txt", ".txt", "file"},
      {"without dot", kWin, "a/file.txt", "txt", "file."},
      {"whole name stays", kWin, "a/.txt", ".txt", ".txt"},
      {"other ending", kWin, "file.txt", ".md", "file.txt"},
      {"empty ending", kWin, "file.txt", "", "file.txt"},
      {"any ending", kWin, R"(C:\a\file.txt)", "e.txt", "fil"},
      {"no basename", kWin, R"(a\..)", ".", std::nullopt},
      {"posix", kPosix, "/x/y.tar.gz", ".gz", "y.tar"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    expect_result(path_basename(row.style, row.path, row.ext), row.want, kNoBasename);
  }
}

// In Windows style a root alone is not enough, because \x still depends on the current drive, and
// a drive alone is not enough, because C:x depends on that drive's directory. Share, verbatim and
// device prefixes count as absolute even with no separator after them. In POSIX style only a
// leading slash counts, so Windows forms are relative names there.
TEST(PathRules, IsAbsolute) {
  struct Case {
    const char* why;
    PathStyle style;
    std::string path;
    bool absolute;
  };
  const Case cases[] = {
      {"root without drive", kWin, R"(\x)", false},
      {"slash root without drive", kWin, "/x", false},
      {"drive-relative", kWin, "C:x", false},
      {"bare drive", kWin, "C:", false},
      {"relative", kWin, "x", false},
      {"empty", kWin, "", false},
      {"drive and root", kWin, R"(C:\x)", true},
      {"drive and slash root", kWin, "c:/x", true},
      {"unc share", kWin, R"(\\server\share)", true},
      {"unc with slashes", kWin, "//server/share/x", true},
      {"verbatim drive", kWin, R"(\\?\C:\x)", true},
      {"verbatim unc", kWin, R"(\\?\UNC\server\share)", true},
      {"verbatim other", kWin, R"(\\?\Volume{1})", true},
      {"device", kWin, R"(\\.\COM1)", true},
      {"posix root", kPosix, "/x", true},
      {"posix bare root", kPosix, "/", true},
      {"posix relative", kPosix, "x", false},
      {"posix empty", kPosix, "", false},
      {"posix drive text", kPosix, R"(C:\x)", false},
      {"posix unc text", kPosix, R"(\\server\share)", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(path_is_absolute(row.style, row.path), row.absolute);
  }
}

TEST(PathRules, SeparatorAndDelimiter) {
  EXPECT_EQ(path_separator(kWin), "\\");
  EXPECT_EQ(path_delimiter(kWin), ";");
  EXPECT_EQ(path_separator(kPosix), "/");
  EXPECT_EQ(path_delimiter(kPosix), ":");
#ifdef _WIN32
  // Checked while compiling, so a wrong native style stops the build instead of failing a test.
  // This also requires native_path_style to stay usable in constant expressions.
  static_assert(native_path_style() == PathStyle::Windows);
#else
  static_assert(native_path_style() == PathStyle::Posix);
#endif
}

}  // namespace
}  // namespace keymoor::plugins
