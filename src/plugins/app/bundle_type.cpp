#include "plugins/app/bundle_type.h"

#include <array>
#include <utility>

namespace keymoor::plugins {

namespace {

// The Windows executable ships in an MSI package, so its marker says so from the start. Other
// builds are not the product's installers (the Linux build serves development and tests) and
// name no kind until a packaging step writes one.
#if defined(_WIN32)
#define KEYMOOR_BUNDLE_MARKER "__KEYMOOR_BUNDLE_TYPE___MSI"
#else
#define KEYMOOR_BUNDLE_MARKER "__KEYMOOR_BUNDLE_TYPE___NON"
#endif

// Not volatile itself: a volatile object would land in writable data. The marker stays in
// read-only data and is kept even though nothing names it but the pointer below.
[[gnu::used]] const char bundle_marker[] = KEYMOOR_BUNDLE_MARKER;
static_assert(sizeof(bundle_marker) == kBundleMarkerLength + 1);
#undef KEYMOOR_BUNDLE_MARKER

// Read through a volatile pointer so that the compiler cannot fold the marker's compiled-in
// text into the code: a patched executable must answer the patched kind.
const char* volatile bundle_marker_address = bundle_marker;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBundleKinds{{
    {"DEB", "deb"},
    {"RPM", "rpm"},
    {"APP", "appimage"},
    {"MSI", "msi"},
    {"NSS", "nsis"},
}};

}  // namespace

std::optional<std::string> bundle_type_from_marker(std::string_view marker) {
  if (marker.size() != kBundleMarkerLength) return std::nullopt;
  const std::string_view tag = marker.substr(kBundleMarkerLength - 3);
  for (const auto& [marker_tag, kind] : kBundleKinds) {
    if (tag == marker_tag) return std::string(kind);
  }
  return std::nullopt;
}

std::string bundle_marker_text() {
  const volatile char* marker = bundle_marker_address;
  std::string text;
  for (std::size_t i = 0; i < sizeof(bundle_marker); ++i) {
    const char c = marker[i];
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

std::optional<std::string> bundle_type() { return bundle_type_from_marker(bundle_marker_text()); }

}  // namespace keymoor::plugins
