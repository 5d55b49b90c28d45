#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/window_observer.h"
#include "bridge/document.h"
#include "platform/shell.h"
#include "plugins/event/event_id.h"
#include "plugins/event/event_listener_registry.h"
#include "plugins/event/event_name.h"
#include "plugins/event/event_shell_listeners.h"
#include "plugins/event/event_target.h"
#include "support/error.h"

// The event system: page listeners recorded per web view, emissions delivered to them through
// scripts, the shell's own listeners, the built-in "bridge://" events and the close request.
namespace keymoor::plugins {

inline constexpr std::string_view kResizeEvent = "bridge://resize";
inline constexpr std::string_view kMoveEvent = "bridge://move";
inline constexpr std::string_view kCloseRequestedEvent = "bridge://close-requested";
inline constexpr std::string_view kDestroyedEvent = "bridge://destroyed";
inline constexpr std::string_view kBlurEvent = "bridge://blur";
inline constexpr std::string_view kFocusEvent = "bridge://focus";
inline constexpr std::string_view kScaleChangeEvent = "bridge://scale-change";
inline constexpr std::string_view kThemeChangedEvent = "bridge://theme-changed";
inline constexpr std::string_view kDragEnterEvent = "bridge://drag-enter";
inline constexpr std::string_view kDragOverEvent = "bridge://drag-over";
inline constexpr std::string_view kDragDropEvent = "bridge://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "bridge://drag-leave";
inline constexpr std::string_view kWindowCreatedEvent = "bridge://window-created";
inline constexpr std::string_view kWebviewCreatedEvent = "bridge://webview-created";

// Why "listen" fails when the calling document has been followed by another in its web view
// before the listener could be set up. No page ever reads it: the reply goes unrun.
inline constexpr std::string_view kDocumentReplaced = "the calling document has been replaced";

// Files dragged over a window's web view.
struct DragEvent {
  enum class Kind : std::uint8_t { Enter, Over, Drop, Leave };
  Kind kind = Kind::Enter;
  std::vector<std::string> paths;       // Enter and Drop
  platform::PhysicalPosition position;  // Enter, Over and Drop: in the web view
};

// Owned by the application, which hands it every window event. Scripts reach pages through
// Application::evaluate_script; the registry's lock is never held while one is evaluated.
class EventSystem final : public app::WindowObserver {
 public:
  explicit EventSystem(app::Application& application);
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  app::Application& application() const { return application_; }

  // --- What the page commands do
  // Main thread. Takes the next event id, evaluates the listen script in the calling document
  // and, when the web view accepted it, records the listener for that document under the web
  // view's label. Every web view is its window's only one and carries the window's label. Fails
  // with "webview not found" when the web view is gone, with kDocumentReplaced when it shows
  // another document by now, with the listener limit's refusal when the document holds
  // bridge::kPageListeners, or with the evaluation's error; nothing is recorded then.
  Result<EventId> listen(const bridge::DocumentRef& caller, const EventName& event,
                         const EventTarget& target, std::uint32_t handler);
  // Any thread. Forgets the listener in every web view; the page's entry is left alone.
  void unlisten(const EventName& event, EventId id);
  // Any thread. Delivers to every listener of the event. `payload_json` is JSON text.
  void emit(const EventName& event, std::string_view payload_json);
  // Any thread. Delivers to the listeners that the target reaches (target_matches).
  void emit_to(const EventTarget& target, const EventName& event, std::string_view payload_json);

  // --- The shell's own listeners (any thread)
  EventId listen_shell(EventName event, EventTarget target, ShellListener handler);
  void unlisten_shell(EventId id);

  // --- Window events (main thread)
  // Whether a user close of window `label` is cancelled: the current document of some web view
  // has a listener of "bridge://close-requested" for that window (kind Window or WebviewWindow,
  // its label).
  bool keeps_open(std::string_view label) const override;
  // Emits the built-in event of a native window event to that window's listeners (kinds Any,
  // Window and WebviewWindow with its label). Sizes and positions are physical pixels.
  void window_event(std::string_view label, const platform::WindowEvent& event) override;
  // Emits "bridge://drag-…" to the listeners of the window or of its web view.
  void drag_event(std::string_view label, const DragEvent& event);
  // Emit "bridge://window-created" or "bridge://webview-created" {label} to every listener.
  void window_created(std::string_view label) override;
  void webview_created(std::string_view label) override;
  // Drops the page listeners of the web view's earlier documents: a new document has none.
  void document_committed(const bridge::DocumentRef& document) override;

 private:
  void deliver(const EventName& event, std::string_view payload_json,
               const ListenerFilter& admits);

  app::Application& application_;
  ListenerRegistry listeners_;
  ShellListeners shell_listeners_;
};

}  // namespace keymoor::plugins
