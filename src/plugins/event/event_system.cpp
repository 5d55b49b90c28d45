#include "plugins/event/event_system.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "bridge/dispatch/arguments.h"
#include "plugins/event/event_scripts.h"
#include "plugins/window/monitor_json.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

// The name is a view, so it must refer to storage that outlives the struct; the functions below
// use the constants from the header.
struct BuiltInEvent {
  std::string_view name;
  ordered_json payload;
};

BuiltInEvent built_in_event(const platform::WindowEvent& event) {
  using Kind = platform::WindowEvent::Kind;
  switch (event.kind) {
    case Kind::Resized:
      return {kResizeEvent, size_json(event.size)};
    case Kind::Moved:
      return {kMoveEvent, position_json(event.position)};
    case Kind::CloseRequested:
      return {kCloseRequestedEvent, nullptr};
    case Kind::Destroyed:
      return {kDestroyedEvent, nullptr};
    case Kind::Focused:
      return {kFocusEvent, nullptr};
    case Kind::Blurred:
      return {kBlurEvent, nullptr};
    case Kind::ScaleChanged:
      return {kScaleChangeEvent,
              {{"scaleFactor", event.scale_factor}, {"size", size_json(event.size)}}};
    case Kind::ThemeChanged:
      return {kThemeChangedEvent, event.theme == platform::Theme::Dark ? "dark" : "light"};
  }
  return {kFocusEvent, nullptr};
}

BuiltInEvent built_in_event(const DragEvent& event) {
  using Kind = DragEvent::Kind;
  switch (event.kind) {
    case Kind::Enter:
      return {kDragEnterEvent, {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case Kind::Over:
      return {kDragOverEvent, {{"position", position_json(event.position)}}};
    case Kind::Drop:
      return {kDragDropEvent, {{"paths", event.paths}, {"position", position_json(event.position)}}};
    case Kind::Leave:
      return {kDragLeaveEvent, nullptr};
  }
  return {kDragLeaveEvent, nullptr};
}

}  // namespace

EventSystem::EventSystem(app::Application& application) : application_(application) {}

Result<EventId> EventSystem::listen(const bridge::DocumentRef& caller, const EventName& event,
                                    const EventTarget& target, std::uint32_t handler) {
  const EventId id = next_event_id();
  platform::Window* window = application_.window(caller.label);
  if (window == nullptr || !window->alive()) return fail(std::string(bridge::kWebviewNotFound));
  // The listen script would land in the next document, under a handler id it never made.
  if (application_.document_generation(caller.label) != caller.generation) {
    return fail(std::string(kDocumentReplaced));
  }
  // Refused before the page makes its entry: only listens run here, on the main thread, so
  // the room found is still there when the listener is recorded.
  if (Status room = listeners_.room_for(caller); !room) return std::unexpected(room.error());
  // Recorded only once the page has its entry, so no delivery names an id the page never got.
  if (Status evaluated = window->evaluate_script(listen_script(event, target, handler, id));
      !evaluated) {
    return std::unexpected(evaluated.error());
  }
  if (Status recorded = listeners_.add(caller, event.text(), PageListener{id, target});
      !recorded) {
    return std::unexpected(recorded.error());
  }
  return id;
}

void EventSystem::unlisten(const EventName& event, EventId id) {
  listeners_.remove(event.text(), id);
}

void EventSystem::emit(const EventName& event, std::string_view payload_json) {
  // The empty braces make an empty std::function, which stands for "admit all", not "admit none".
  deliver(event, payload_json, {});
}

void EventSystem::emit_to(const EventTarget& target, const EventName& event,
                          std::string_view payload_json) {
  // The filter for an Any target would accept each listener anyway, so this takes the unfiltered
  // path and saves the calls.
  if (target.kind == EventTargetKind::Any) return emit(event, payload_json);
  deliver(event, payload_json, emission_filter(target));
}

EventId EventSystem::listen_shell(EventName event, EventTarget target, ShellListener handler) {
  return shell_listeners_.add(std::move(event), std::move(target), std::move(handler));
}

void EventSystem::unlisten_shell(EventId id) { shell_listeners_.remove(id); }

bool EventSystem::keeps_open(std::string_view label) const {
  // Uses the same filter as window_event, so the labelled page listeners that hold the window open
  // are those that get the close-requested event. Only the page registry is asked: a listener
  // added with listen_shell does not keep a window open.
  return listeners_.contains(kCloseRequestedEvent, window_event_filter(std::string(label)));
}

void EventSystem::window_event(std::string_view label, const platform::WindowEvent& event) {
  BuiltInEvent built_in = built_in_event(event);
  deliver(EventName::known(built_in.name), json_text(built_in.payload),
          window_event_filter(std::string(label)));
}

void EventSystem::drag_event(std::string_view label, const DragEvent& event) {
  BuiltInEvent built_in = built_in_event(event);
  deliver(EventName::known(built_in.name), json_text(built_in.payload),
          drag_event_filter(std::string(label)));
}

void EventSystem::window_created(std::string_view label) {
  emit(EventName::known(kWindowCreatedEvent), json_text({{"label", label}}));
}

void EventSystem::webview_created(std::string_view label) {
  emit(EventName::known(kWebviewCreatedEvent), json_text({{"label", label}}));
}

void EventSystem::document_committed(const bridge::DocumentRef& document) {
  listeners_.document_committed(document);
}

void EventSystem::deliver(const EventName& event, std::string_view payload_json,
                          const ListenerFilter& admits) {
  // The batches are copies: the registry's lock is released before any script is evaluated.
  // Each goes to the document that registered its listeners; should that document be gone by
  // the time the script would run, the script is dropped.
  for (const ListenerBatch& batch : listeners_.collect(event.text(), admits)) {
    application_.evaluate_script(bridge::DocumentRef{batch.webview, batch.generation},
                                 delivery_script(event, payload_json, batch.ids));
  }
  shell_listeners_.deliver(event, payload_json, admits);
}

}  // namespace keymoor::plugins
