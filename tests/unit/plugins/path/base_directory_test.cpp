/*
 * Checks which folder `base_directory_folder` gives for a numeric directory code under the Windows
 * and the XDG convention. The convention is passed in, so both columns of the table are checked
 * whatever platform the tests are built for. Results and expectations both go through `describe`,
 * so a mismatch shows up as two readable strings.
 */
#include "plugins/path/base_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace keymoor::plugins {
namespace {

using platform::KnownFolder;

constexpr std::optional<BaseDirectory> kUnknown = std::nullopt;

// Each alternative gets its own wording, so two folders compare equal only when they hold the same
// alternative with the same content. Known folders appear as their enum number. The final
// `std::get` throws for an alternative not handled above it, so a new one needs its own branch.
std::string describe(const std::optional<BaseDirectory>& folder) {
  if (!folder) return "unknown";
  if (const auto* known = std::get_if<KnownFolder>(&*folder)) {
    return "known " + std::to_string(static_cast<int>(*known));
  }
  if (std::holds_alternative<ExecutableFolder>(*folder)) return "executable folder";
  if (std::holds_alternative<TempFolder>(*folder)) return "temp folder";
  const auto& own = std::get<ApplicationFolder>(*folder);
  return "application folder in " + std::to_string(static_cast<int>(own.base)) + " leaf " +
         std::string(own.leaf);
}

TEST(BaseDirectory, EveryCodeOnBothConventions) {
  // Roaming is the config folder and local the data folder, so the codes that share a folder
  // on Windows share one on XDG desktops too.
  const BaseDirectory roaming = KnownFolder::Config;
  const BaseDirectory local = KnownFolder::LocalData;
  struct Row {
    std::uint32_t code;
    std::optional<BaseDirectory> windows;
    std::optional<BaseDirectory> xdg;
  };
  // Only codes 20 and 22 differ between the conventions: fonts and the runtime folder exist under
  // XDG alone. Code 19 lies inside the range yet has no folder under either. The last three rows
  // probe just below the range, just above it and the largest value the type can hold.
  const Row rows[] = {
      {1, KnownFolder::Audio, KnownFolder::Audio},
      {2, local, local},
      {3, roaming, roaming},
      {4, roaming, roaming},
      {5, local, local},
      {6, KnownFolder::Document, KnownFolder::Document},
      {7, KnownFolder::Download, KnownFolder::Download},
      {8, KnownFolder::Picture, KnownFolder::Picture},
      {9, KnownFolder::Public, KnownFolder::Public},
      {10, KnownFolder::Video, KnownFolder::Video},
      {11, ExecutableFolder{}, ExecutableFolder{}},
      {12, TempFolder{}, TempFolder{}},
      {13, ApplicationFolder{KnownFolder::Config, ""}, ApplicationFolder{KnownFolder::Config, ""}},
      {14, ApplicationFolder{KnownFolder::Config, ""}, ApplicationFolder{KnownFolder::Config, ""}},
      {15, ApplicationFolder{KnownFolder::LocalData, ""},
       ApplicationFolder{KnownFolder::LocalData, ""}},
      {16, ApplicationFolder{KnownFolder::LocalData, ""},
       ApplicationFolder{KnownFolder::LocalData, ""}},
      {17, ApplicationFolder{KnownFolder::LocalData, "logs"},
       ApplicationFolder{KnownFolder::LocalData, "logs"}},
      {18, KnownFolder::Desktop, KnownFolder::Desktop},
      {19, kUnknown, kUnknown},
      {20, kUnknown, KnownFolder::Font},
      {21, KnownFolder::Home, KnownFolder::Home},
      {22, kUnknown, KnownFolder::Runtime},
      {23, KnownFolder::Template, KnownFolder::Template},
      {0, kUnknown, kUnknown},
      {24, kUnknown, kUnknown},
      {std::numeric_limits<std::uint32_t>::max(), kUnknown, kUnknown},
  };
  for (const Row& row : rows) {
    // Names the code in a failure, which the two compared strings would not show.
    SCOPED_TRACE(row.code);
    EXPECT_EQ(describe(base_directory_folder(FolderConvention::Windows, row.code)),
              describe(row.windows));
    EXPECT_EQ(describe(base_directory_folder(FolderConvention::Xdg, row.code)),
              describe(row.xdg));
  }
}

}  // namespace
}  // namespace keymoor::plugins
