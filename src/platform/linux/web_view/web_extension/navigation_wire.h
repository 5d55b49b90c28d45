#pragma once

// The conversation between the shell and its web-process extension about top-level
// navigations. The engine's own navigation policy cannot tell a top-level navigation from a
// frame's, so the extension, which sees each request just before it is sent, classifies it
// and asks the shell for the verdict over a local socket while the request waits.
//
// The socket is a file in a private folder that the shell makes visible inside the web
// process's sandbox; an abstract address would not do, because those belong to a network
// namespace and the sandbox gives the web process a namespace of its own.
//
// A frame is a 4-byte length in host order and that many bytes. The extension's first frame
// is the token the shell handed it; every later frame is an 8-byte page id in host order
// followed by the request's URI, and is answered by one verdict byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace keymoor::platform::gtk::wire {

// The extension lives in this folder next to the executable in the build tree (an installed
// program has it in a private library folder, see web_engine.cpp); the engine loads every
// module in the folder, so nothing else goes there.
inline constexpr std::string_view extension_folder = "keymoor-web-extensions";
inline constexpr std::string_view extension_file = "libkeymoor_web_extension.so";

inline constexpr std::uint8_t verdict_allow = 'A';
inline constexpr std::uint8_t verdict_cancel = 'C';

// Longer URIs are cancelled by the extension without asking, and longer frames make the shell
// close the connection. Chromium-based browsers refuse longer addresses outright, so no page
// can count on navigating to one.
inline constexpr std::uint32_t max_uri_bytes = 2u << 20;
inline constexpr std::uint32_t max_frame_bytes = sizeof(std::uint64_t) + max_uri_bytes;

// Where a cancelled top-level request is sent instead: a document that no network carries.
// The engine refuses to show it at the top level, so the page that started the navigation
// stays, exactly as after a refused policy decision.
inline constexpr std::string_view cancelled_request_uri = "data:text/plain,";

// The engine's user message with which the shell has a script evaluated in a page's main
// frame; its parameter is the script's UTF-8 text as a byte array ("ay"). The engine's own
// evaluation hands each script's completion value back to the shell, which reads it with a
// JavaScript engine of its own (5 MiB of the UI process) for values the shell never uses.
inline constexpr char evaluate_message[] = "keymoor-evaluate";

// The extension's user message, without parameters, that the user has just clicked, touched or
// pressed a key in a page's top-level document itself. A listener of the extension's own
// script world sees only trusted events, and only those of the top-level document: input
// that lands in a frame goes to the frame's document. Sent at most every input_report_interval.
inline constexpr char top_input_message[] = "keymoor-top-input";
inline constexpr std::int64_t input_report_interval_us = 250'000;

inline void append_frame_header(std::string& out, std::size_t payload_bytes) {
  const auto length = static_cast<std::uint32_t>(payload_bytes);
  char bytes[sizeof length];
  std::memcpy(bytes, &length, sizeof length);
  out.append(bytes, sizeof bytes);
}

inline std::string token_frame(std::string_view token) {
  std::string frame;
  append_frame_header(frame, token.size());
  frame.append(token);
  return frame;
}

inline std::string navigation_frame(std::uint64_t page_id, std::string_view uri) {
  std::string frame;
  append_frame_header(frame, sizeof page_id + uri.size());
  char bytes[sizeof page_id];
  std::memcpy(bytes, &page_id, sizeof page_id);
  frame.append(bytes, sizeof bytes);
  frame.append(uri);
  return frame;
}

}  // namespace keymoor::platform::gtk::wire
