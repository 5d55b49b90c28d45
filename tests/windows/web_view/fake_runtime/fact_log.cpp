/*
 * Turns a key and a value into one log line. Both forms of fact end in the text form, which
 * escapes the value with one_line and passes the finished line to append_line, where a mutex keeps
 * lines from different threads whole.
 */
#include "fact_log.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

#include "text.h"

namespace keymoor::fake_runtime {
namespace {

// Opened for each line: the shell may end the process at any moment, and the test reads the
// file while the process still runs.
void append_line(const std::string& line) {
  static std::mutex guard;
  // Read once, at the first fact; setting the variable later in the process changes nothing.
  static const std::wstring path = environment_text(L"KEYMOOR_FAKE_RUNTIME_LOG");
  if (path.empty()) return;
  std::lock_guard lock(guard);
  // Append keeps the earlier lines, and binary mode keeps "\n" a single byte.
  FILE* file = _wfopen(path.c_str(), L"ab");
  if (file == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace

void fact(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + value.size() + 2);
  // Only the value is escaped, so a key must not contain "=" or a line break.
  line.append(key).append("=").append(one_line(value)).append("\n");
  append_line(line);
}

void fact(std::string_view key, long long value) { fact(key, std::to_string(value)); }

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // pass for control characters. Byte 0x1B becomes the four characters \x1B, which with the
        // terminator fill the buffer.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

}  // namespace keymoor::fake_runtime
