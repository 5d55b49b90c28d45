/*
 * Feeds suggested names through `safe_download_name` and compares the exact results, with Unix and
 * Windows peculiarities in one table because the function takes no platform argument.
 */
#include "support/download_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace keymoor::support {
namespace {

TEST(DownloadName, WhatThePageSuggestsBecomesASafeFileName) {
  struct NameRow {
    const char* name;
    std::string suggested;
    std::string expected;
  };
  const std::string long_stem(300, 'a');
  std::string two_byte;  // 150 times "é": 300 bytes
  for (int i = 0; i < 150; ++i) two_byte += "\xC3\xA9";
  // A device name counts up to the first dot, so `com1.tar.gz` gets the underscore while
  // `console.log` does not. The long name keeps its five-byte extension: 195 + 5 = 200 bytes. The
  // two-byte text is cut to 100 whole characters. The literal after `\x7F` is split because the
  // hex escape would otherwise swallow the `d`.
  const NameRow rows[] = {
      {"an ordinary name", "keymoor-export.json", "keymoor-export.json"},
      {"folders are dropped", "../../.ssh/authorized_keys", "authorized_keys"},
      {"Windows folders too", "C:\\Users\\me\\vault.json", "vault.json"},
      {"leading dots and spaces", "..  .bashrc", "bashrc"},
      {"trailing dots and spaces", "report. . ", "report"},
      {"control characters", std::string("a\nb\tc\x7F" "d\x01.txt"), "a_b_c_d_.txt"},
      {"characters Windows refuses", "a:b*c?d\"e<f>g|h.csv", "a_b_c_d_e_f_g_h.csv"},
      {"a device name", "CON", "_CON"},
      {"a device name with an extension", "nul.txt", "_nul.txt"},
      {"a numbered device", "com1.tar.gz", "_com1.tar.gz"},
      {"a longer name is no device", "console.log", "console.log"},
      {"lpt without a digit", "lpt.txt", "lpt.txt"},
      {"long: cut to 200 bytes, the extension kept", long_stem + ".json",
       std::string(195, 'a') + ".json"},
      {"long: cut between characters", two_byte, two_byte.substr(0, 200)},
      {"ill-formed UTF-8 is replaced", "bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
      {"nothing left", "/../", "download"},
      {"empty", "", "download"},
      {"only dots", "...", "download"},
  };
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(safe_download_name(row.suggested), row.expected);
  }
  // The second argument replaces `download` as the name used when nothing is left.
  EXPECT_EQ(safe_download_name("", "export.json"), "export.json");
}

}  // namespace
}  // namespace keymoor::support
