#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/document.h"
#include "bridge/message.h"

// Commands that pages may call, by full name ("plugin:window|title"), and what a handler gets.
namespace keymoor::bridge {

// One admitted invocation as a handler sees it. What a handler needs of the running application
// it holds itself, from its plug-in's registration.
struct Invocation {
  std::string window_label;   // the calling window
  std::string webview_label;  // the calling web view
  // The generation of the calling document as the request arrived: what the command sends to
  // the page later goes to that document only (see caller()).
  std::uint64_t document_generation = 0;
  std::string command;        // the part after "|", as argument errors name it
  std::variant<nlohmann::json, Bytes> body;
  Headers headers;
  ReplyPath reply;  // call exactly once, from any thread

  DocumentRef caller() const { return {webview_label, document_generation}; }
};

// Synchronous handlers run within the dispatch on the dispatching thread; asynchronous ones
// run on the shared worker pool and reach windows only through the event loop.
enum class Execution : std::uint8_t { Sync, Async };

struct CommandHandler {
  Execution execution = Execution::Sync;
  std::function<void(Invocation)> run;
};

class CommandRegistry {
 public:
  // Registers or replaces the handler of a full command name.
  void add(std::string full_name, CommandHandler handler);
  const CommandHandler* find(std::string_view full_name) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace keymoor::bridge
