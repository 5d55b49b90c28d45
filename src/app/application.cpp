#include "app/application.h"

#include <utility>

#include "bridge/bridge.h"

namespace keymoor::app {

Application::Application(platform::Shell& shell, Manifest manifest, std::vector<Plugin> plugins,
                         std::string invoke_key)
    : shell_(shell),
      manifest_(std::move(manifest)),
      plugins_(std::move(plugins)),
      invoke_key_(std::move(invoke_key)) {}

Application::~Application() {
  // Page-created objects may hold page channels, which say goodbye through the bridge: they go
  // while it still exists. Page-created tray icons hold theirs in their handlers.
  trays_.clear();
  std::lock_guard lock(resources_mutex_);
  resources_.clear();
}

Status Application::start_bridge(std::ostream& diagnostics) {
  bridge::Settings settings{
      .addressing = shell_.protocol_addressing(),
      .frontend_location = manifest_.frontend_location,
      .prototype_freeze = manifest_.app.security.freeze_prototype ? bridge::PrototypeFreeze::On
                                                                  : bridge::PrototypeFreeze::Off,
      .plugin_scripts = {},
  };
  for (const Plugin& plugin : plugins_) settings.plugin_scripts.push_back(plugin.page_script);
  auto created = bridge::Bridge::create(*this, std::move(settings), diagnostics);
  if (!created) return std::unexpected(created.error());
  bridge_ = std::move(*created);
  return {};
}

void Application::attach_events(std::unique_ptr<WindowObserver> events) {
  events_ = std::move(events);
  close_guard = [events = events_.get()](std::string_view label) {
    return events->keeps_open(label);
  };
}

Result<platform::Window*> Application::add_window(std::unique_ptr<platform::Window> window) {
  const std::string& label = window->label();
  if (windows_.contains(label)) return fail("a window with label `" + label + "` already exists");
  platform::Window* raw = window.get();
  windows_.emplace(label, std::move(window));
  {
    std::lock_guard lock(resources_mutex_);
    resources_.insert_or_assign(raw->label(), std::make_shared<ResourceTable>());
  }
  if (events_) {
    events_->window_created(raw->label());
    events_->webview_created(raw->label());
  }
  return raw;
}

platform::Window* Application::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Application::window_labels() const {
  std::vector<std::string> labels;
  labels.reserve(windows_.size());
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

void Application::handle_window_event(std::string_view label, platform::WindowEvent& event) {
  using Kind = platform::WindowEvent::Kind;
  if (event.kind == Kind::CloseRequested) {
    if (close_guard && close_guard(label)) event.prevent_close = true;
  }
  if (events_) events_->window_event(label, event);
  if (event.kind != Kind::Destroyed) return;
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The native window is gone; the registry entry goes at once so lookups find nothing.
  std::unique_ptr<platform::Window> gone = std::move(it->second);
  windows_.erase(it);
  {
    std::lock_guard lock(resources_mutex_);
    resources_.erase(std::string(label));
  }
  if (windows_.empty() && !exiting_) exit_sequence(std::nullopt);
}

std::string Application::next_tray_id() {
  return std::to_string(shell_.process_id()) + "-" + std::to_string(++tray_counter_);
}

std::shared_ptr<ResourceTable> Application::resources(std::string_view label) const {
  std::lock_guard lock(resources_mutex_);
  auto it = resources_.find(label);
  return it == resources_.end() ? nullptr : it->second;
}

std::shared_ptr<bridge::PageLimits> Application::page_limits(std::string_view label) const {
  std::shared_ptr<ResourceTable> table = resources(label);
  return table ? table->shared_limits() : nullptr;
}

platform::TrayIcon* Application::add_tray(std::unique_ptr<platform::TrayIcon> tray) {
  trays_.push_back(std::move(tray));
  return trays_.back().get();
}

bool Application::remove_tray(std::string_view id) {
  return std::erase_if(trays_, [id](const auto& tray) { return tray->id() == id; }) > 0;
}

platform::TrayIcon* Application::tray(std::string_view id) const {
  for (const auto& tray : trays_) {
    if (tray->id() == id) return tray.get();
  }
  return nullptr;
}

std::uint64_t Application::document_generation(std::string_view label) const {
  std::lock_guard lock(documents_mutex_);
  auto it = generations_.find(label);
  return it == generations_.end() ? 0 : it->second;
}

void Application::document_committed(std::string_view label) {
  bridge::DocumentRef document{std::string(label), 0};
  {
    std::lock_guard lock(documents_mutex_);
    document.generation = ++generations_[document.label];
  }
  if (events_) events_->document_committed(document);
  if (bridge_) bridge_->document_committed(document);
}

void Application::evaluate_script(bridge::DocumentRef document, std::string script) {
  auto run = [this, document = std::move(document), script = std::move(script)] {
    platform::Window* target = window(document.label);
    // A script for a document that has gone would run in its successor instead.
    if (target == nullptr || document_generation(document.label) != document.generation) return;
    // Evaluation is best effort: a page that is going away simply misses the script.
    (void)target->evaluate_script(script);
  };
  if (shell_.on_main_thread()) {
    run();
  } else {
    shell_.post(std::move(run));
  }
}

void Application::request_exit(int code) {
  // The exit always travels through the loop's queue. When the loop has already ended the
  // exit sequence has run, so the dropped request changes nothing.
  shell_.post([this, code] { exit_sequence(code); });
}

void Application::exit_sequence(std::optional<int> code) {
  if (exiting_) return;
  exiting_ = true;
  // The run-event callback of this program never prevents an exit.
  shell_.quit(code.value_or(0));
  clean_up();
}

void Application::abort(int status) {
  exiting_ = true;
  trays_.clear();
  windows_.clear();
  shell_.quit(status);
}

void Application::clean_up() {
  trays_.clear();  // removes the icons from the notification area
  for (auto& [label, window] : windows_) {
    if (window->alive()) (void)window->hide();  // best effort: the process is ending
  }
}

}  // namespace keymoor::app
