#include "platform/document_script.h"

#include <cstdio>

namespace keymoor::platform {
namespace {

constexpr std::string_view kOpening = "(function () {\n  if (window !== window.top || ";
constexpr std::string_view kOriginTest = "window.location.origin !== ";
constexpr std::string_view kGuardEnd = ") return;\n";

constexpr std::string_view kEntryOpening = "  try {\n";
// What a failing entry leaves is what a separate script's failure would: a line in the console.
constexpr std::string_view kEntryClosing = "\n  } catch (error) { console.error(error); }\n";
constexpr std::string_view kClosing = "})();\n";

// `text` as a double-quoted script literal.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string document_start_script(std::string_view origin, std::string_view ipc,
                                  std::span<const std::string> scripts) {
  const std::string literal = quoted(origin);
  std::size_t size = kOpening.size() + kOriginTest.size() + literal.size() + kGuardEnd.size() +
                     ipc.size() + kClosing.size();
  for (const std::string& script : scripts) {
    size += kEntryOpening.size() + script.size() + kEntryClosing.size();
  }
  std::string out;
  out.reserve(size);
  out += kOpening;
  out += kOriginTest;
  out += literal;
  out += kGuardEnd;
  out += ipc;
  for (const std::string& script : scripts) {
    out += kEntryOpening;
    out += script;
    out += kEntryClosing;
  }
  out += kClosing;
  return out;
}

}  // namespace keymoor::platform
