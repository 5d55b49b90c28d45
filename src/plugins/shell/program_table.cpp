#include "plugins/shell/program_table.h"

#include <array>
#include <string>
#include <utility>

namespace keymoor::plugins {

namespace {

struct Program {
  std::string_view with;  // lower case
  std::string_view program;
};

constexpr std::array<Program, 12> kPrograms{{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

// Only ASCII letters change: every name of the table is ASCII, and a wider mapping would let
// look-alikes such as the Kelvin sign (U+212A, lower-cased "k") name a program.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<std::string_view> program_for(std::string_view with) {
  const std::string lower = ascii_lower(with);
  for (const Program& entry : kPrograms) {
    if (entry.with == lower) return entry.program;
  }
  return std::nullopt;
}

}  // namespace keymoor::plugins
