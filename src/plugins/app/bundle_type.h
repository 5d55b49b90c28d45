#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The kind of installer package the executable was built for. A packaging step finds the marker
// text in the executable's read-only data and overwrites its last three letters with the kind
// it packages; the program reads the marker back at run time.
namespace keymoor::plugins {

inline constexpr std::size_t kBundleMarkerLength = 27;

// The kind a marker names: "...DEB" → "deb", "...RPM" → "rpm", "...APP" → "appimage",
// "...MSI" → "msi", "...NSS" → "nsis"; any other text, or one that is not 27 bytes long,
// names none.
std::optional<std::string> bundle_type_from_marker(std::string_view marker);

// The marker as it stands in this executable (up to its first NUL byte).
std::string bundle_marker_text();

// bundle_type_from_marker(bundle_marker_text()).
std::optional<std::string> bundle_type();

}  // namespace keymoor::plugins
