#pragma once

#include <chrono>
#include <string_view>

#include "platform/shell.h"

// Which downloads the main window lets the user save: those the user asked for in the
// service's own top-level document. A vault's export is a blob or data address behind a
// download link that the page clicks in a button's handler, or an address of the service
// answered as an attachment; anything else (a frame's download, one without the user's
// action, one of a page of another origin) is cancelled before a byte is written.
namespace keymoor::window {

// As long as a click or a key counts as the user's: long enough for a vault to decrypt and
// build its export, as a browser counts transient activation.
inline constexpr std::chrono::milliseconds kDownloadActivation{5000};

// Whether the download is one the user asked for: started while the top-level document is of
// `service_origin` and within kDownloadActivation of the user's input in it, saving a data:
// address, a blob: address of the service's origin, or an http(s) address inside the service.
bool download_wanted(const platform::DownloadRequest& request, std::string_view service_origin,
                     std::string_view apex_host);

}  // namespace keymoor::window
