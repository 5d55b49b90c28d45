/*
 * Puts a table of download requests to download_wanted, which weighs the address, the document it
 * comes from and the time since the user's last input there. A request has to pass on all three,
 * so most refused rows spoil a single one of them.
 */
#include "window/downloads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace keymoor::window {
namespace {

using std::chrono::milliseconds;

TEST(Downloads, OnlyWhatTheUserAskedForInTheServicesOwnDocument) {
  struct DownloadRow {
    const char* name;
    const char* url;
    const char* document;
    // Empty means that the document never had any input, which refuses the download; it does not
    // count as zero time.
    std::optional<milliseconds> since_input;
    bool wanted;
  };
  // The document must match the service's origin exactly, so a sub-domain or another port is
  // refused there, although the download's own address may be on a sub-domain.
  constexpr const char* kService = "https://keymoor.example/vault";
  // Well inside the activation time, so rows using it are decided by their addresses alone.
  const milliseconds recent{1200};
  const DownloadRow rows[] = {
      {"the page's own blob", "blob:https://keymoor.example/5c1e-77", kService, recent, true},
      {"a data address", "data:application/json,%7B%7D", kService, recent, true},
      {"an address of the service", "https://keymoor.example/export?f=csv", kService, recent,
       true},
      {"an address of a sub-domain", "https://files.keymoor.example/e.json", kService, recent,
       true},
      {"at the end of the user's activation", "data:,x", kService, kDownloadActivation, true},
      {"just after it", "data:,x", kService, kDownloadActivation + milliseconds(1), false},
      {"no input in the document ever", "data:,x", kService, std::nullopt, false},
      {"a blob of another origin", "blob:https://ads.example/5c1e", kService, recent, false},
      {"a blob of the service's host on another port", "blob:https://keymoor.example:8443/5c",
       kService, recent, false},
      {"a foreign address", "https://ads.example/x.exe", kService, recent, false},
      {"a file address", "file:///etc/passwd", kService, recent, false},
      {"in a sub-domain's document", "data:,x", "https://a.keymoor.example/", recent, false},
      {"in a document of another port", "data:,x", "https://keymoor.example:8443/", recent,
       false},
      {"in no document yet", "data:,x", "", recent, false},
      {"an address that does not parse", "https://[bad/", kService, recent, false},
  };
  for (const DownloadRow& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::DownloadRequest request{
        .url = row.url, .document_url = row.document, .since_top_document_input = row.since_input};
    // The service is passed twice, as a full origin and as a bare host name.
    EXPECT_EQ(download_wanted(request, "https://keymoor.example", "keymoor.example"), row.wanted);
  }
}

}  // namespace
}  // namespace keymoor::window
