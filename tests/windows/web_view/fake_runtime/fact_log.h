#pragma once

#include <string>
#include <string_view>

// What the fake runtime saw the shell do, as the test reads it: one "key=value" line per fact,
// in the order the facts happened, appended to the file that KEYMOOR_FAKE_RUNTIME_LOG names
// (nowhere when it is unset). Each line reaches the file before fact() returns, so a process
// that ends abruptly still leaves every fact it produced.
namespace keymoor::fake_runtime {

void fact(std::string_view key, std::string_view value);
void fact(std::string_view key, long long value);

// `text` on one line: backslash, line breaks, tabs and other control characters written as
// escapes (\\, \n, \r, \t, \xHH), everything else as it is.
std::string one_line(std::string_view text);

}  // namespace keymoor::fake_runtime
