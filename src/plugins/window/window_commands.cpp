/*
 * Answers page queries about windows, monitors and the pointer, and toggles maximisation. A
 * handler first reads its arguments from the invocation, then gives the reply and a piece of loop
 * work to answer_async; for_window wraps the work of commands that name a window. Most commands
 * are rows in two tables that register_window_commands turns into handlers, so a simple query
 * needs just a new row. Failures travel as Result values, from the platform call through to_json
 * to the reply.
 */
#include "plugins/window/window_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/window/monitor_json.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;
using platform::Window;

// A query on the main thread about the window the command names.
using WindowQuery = std::function<Result<ordered_json>(app::Application&, Window&)>;

// Runs `query` for the window labelled `label`, as a command's loop work. A window whose
// native side is gone counts as missing, as it does for every other handler.
ApplicationWork for_window(std::string label, WindowQuery query) {
  // The work runs after the handler has returned, so it owns both the label and the query.
  return [label = std::move(label), query = std::move(query)](
             app::Application& application) -> Result<ordered_json> {
    // The lookup happens when the work runs, not when the command arrives, so a window closed in
    // between is reported as not found instead of being reached through a stale pointer.
    Window* window = application.window(label);
    if (window == nullptr || !window->alive()) return fail(std::string(bridge::kWindowNotFound));
    return query(application, *window);
  };
}

// A command whose only argument is the optional `label`.
bridge::CommandHandler window_command(bridge::WorkerPool& pool, app::Application& running,
                                      WindowQuery query) {
  // The handler keeps references to the pool and the application but its own copy of the query. It
  // can be called many times, so each call copies the query into its work and leaves the stored
  // one intact.
  return {bridge::Execution::Async,
          [&pool, &running, query = std::move(query)](bridge::Invocation invocation) {
            Result<std::string> label = bridge::window_label_argument(invocation);
            // A bad label ends the call here, before any work is queued. The reply is used once:
            // either for this failure or by the work it is moved into.
            if (!label) return invocation.reply(bridge::Reply::fail(label.error().message));
            answer_async(pool, running, std::move(invocation.reply),
                         for_window(std::move(*label), query));
          }};
}

// Turns a window getter's result into the JSON a page gets.
template <class T, class ToJson>
Result<ordered_json> to_json(Result<T> value, ToJson convert) {
  // An error passes through with its message unchanged, and `convert` runs only on a real value.
  if (!value) return std::unexpected(value.error());
  return convert(*value);
}

// The converter for values that JSON can hold directly. Callers spell out T, as in plain<double>,
// because to_json cannot deduce it from the bare template name.
template <class T>
ordered_json plain(const T& value) {
  return ordered_json(value);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the shared edge of two adjoining monitors matches just one. With x from 0 and a width of 1920,
// 1919.5 is inside and 1920 belongs to the neighbour that starts there. The sums are done in
// double, so fractions count and negative positions work.
bool contains(const platform::PhysicalRect& rect, double x, double y) {
  const double left = rect.position.x;
  const double top = rect.position.y;
  return x >= left && x < left + rect.size.width && y >= top && y < top + rect.size.height;
}

// Both coordinates are required, and the first argument that fails decides the error. The window
// itself is not used for the answer, yet for_window still demands that it exists.
bridge::CommandHandler monitor_from_point(bridge::WorkerPool& pool, app::Application& running) {
  return {bridge::Execution::Async, [&pool, &running](bridge::Invocation invocation) {
            Result<std::string> label = bridge::window_label_argument(invocation);
            if (!label) return invocation.reply(bridge::Reply::fail(label.error().message));
            Result<double> x = bridge::required_argument<double>(invocation, "x");
            if (!x) return invocation.reply(bridge::Reply::fail(x.error().message));
            Result<double> y = bridge::required_argument<double>(invocation, "y");
            if (!y) return invocation.reply(bridge::Reply::fail(y.error().message));
            answer_async(pool, running, std::move(invocation.reply),
                         for_window(std::move(*label),
                                    [x = *x, y = *y](app::Application& application,
                                                     Window&) -> Result<ordered_json> {
                                      auto monitors = application.shell().monitors();
                                      if (!monitors) return std::unexpected(monitors.error());
                                      // Where monitors overlap, the first one in the shell's order
                                      // wins.
                                      for (const platform::Monitor& monitor : *monitors) {
                                        if (contains(monitor.bounds, x, y))
                                          return monitor_json(monitor);
                                      }
                                      // A point outside every monitor is a successful null, not an
                                      // error.
                                      return ordered_json(nullptr);
                                    }));
          }};
}

// Reads no label and skips for_window, so no particular window has to be alive for an answer.
bridge::CommandHandler get_all_windows(bridge::WorkerPool& pool, app::Application& running) {
  return {bridge::Execution::Async, [&pool, &running](bridge::Invocation invocation) {
            answer_async(pool, running, std::move(invocation.reply),
                         [](app::Application& application) -> Result<ordered_json> {
                           return ordered_json(application.window_labels());
                         });
          }};
}

// If the window may be resized: restore it when maximised, maximise it otherwise.
Result<ordered_json> toggle_maximize(app::Application&, Window& window) {
  // The flags are read and acted on within the same loop work, so the toggle starts from the state
  // just read.
  Result<platform::WindowFlags> flags = window.flags();
  if (!flags) return std::unexpected(flags.error());
  // A window that is not resizable is left as it is, and the page still gets a successful null.
  if (flags->resizable) {
    Status done = window.set_maximized(!flags->maximized);
    if (!done) return std::unexpected(done.error());
  }
  return ordered_json(nullptr);
}

// Pairs a command with a pointer to the flag it reports, so one loop can serve every boolean
// getter.
struct FlagGetter {
  std::string_view command;
  bool platform::WindowFlags::*flag;
};

constexpr FlagGetter kFlagGetters[] = {
    {"is_always_on_top", &platform::WindowFlags::always_on_top},
    {"is_closable", &platform::WindowFlags::closable},
    {"is_decorated", &platform::WindowFlags::decorated},
    {"is_enabled", &platform::WindowFlags::enabled},
    {"is_focused", &platform::WindowFlags::focused},
    {"is_fullscreen", &platform::WindowFlags::fullscreen},
    {"is_maximizable", &platform::WindowFlags::maximizable},
    {"is_maximized", &platform::WindowFlags::maximized},
    {"is_minimizable", &platform::WindowFlags::minimizable},
    {"is_minimized", &platform::WindowFlags::minimized},
    {"is_resizable", &platform::WindowFlags::resizable},
    {"is_visible", &platform::WindowFlags::visible},
};

// Adds the plug-in's prefix: "title" becomes "plugin:window|title".
std::string full_name(std::string_view command) {
  return "plugin:window|" + std::string(command);
}

}  // namespace

void register_window_commands(bridge::CommandRegistry& registry, bridge::WorkerPool& pool,
                              app::Application& application) {
  // This table lives only until registration ends; window_command takes each query by value, so
  // the handlers do not depend on it.
  const std::vector<std::pair<std::string_view, WindowQuery>> queries = {
      {"inner_position",
       [](app::Application&, Window& w) { return to_json(w.inner_position(), position_json); }},
      {"outer_position",
       [](app::Application&, Window& w) { return to_json(w.outer_position(), position_json); }},
      {"inner_size",
       [](app::Application&, Window& w) { return to_json(w.inner_size(), size_json); }},
      {"outer_size",
       [](app::Application&, Window& w) { return to_json(w.outer_size(), size_json); }},
      {"scale_factor",
       [](app::Application&, Window& w) { return to_json(w.scale_factor(), plain<double>); }},
      {"cursor_position",
       [](app::Application& a, Window&) {
         // The pointer position comes from the shell; the window is only checked for existence.
         return to_json(a.shell().cursor_position(), cursor_json);
       }},
      {"current_monitor",
       [](app::Application&, Window& w) {
         // monitor_json is overloaded, so its bare name cannot be passed as a converter; the
         // lambda picks the overload that maps an empty optional to null.
         return to_json(w.current_monitor(),
                        [](const std::optional<platform::Monitor>& m) { return monitor_json(m); });
       }},
      {"primary_monitor",
       [](app::Application& a, Window&) {
         return to_json(a.shell().primary_monitor(),
                        [](const std::optional<platform::Monitor>& m) { return monitor_json(m); });
       }},
      {"available_monitors",
       [](app::Application& a, Window&) { return to_json(a.shell().monitors(), monitors_json); }},
      {"title", [](app::Application&, Window& w) { return to_json(w.title(), plain<std::string>); }},
      {"theme",
       [](app::Application&, Window& w) {
         // Any theme other than Dark is reported as "light".
         return to_json(w.theme(), [](platform::Theme theme) {
           return ordered_json(theme == platform::Theme::Dark ? "dark" : "light");
         });
       }},
      {"internal_toggle_maximize", toggle_maximize},
  };
  for (const auto& [command, query] : queries) {
    registry.add(full_name(command), window_command(pool, application, query));
  }
  for (const FlagGetter& getter : kFlagGetters) {
    // The member pointer is copied into the query, so the handler does not refer to the loop
    // variable.
    registry.add(
        full_name(getter.command),
        window_command(pool, application, [flag = getter.flag](app::Application&, Window& w) {
          return to_json(w.flags(), [flag](const platform::WindowFlags& flags) {
            return ordered_json(flags.*flag);
          });
        }));
  }
  registry.add(full_name("monitor_from_point"), monitor_from_point(pool, application));
  registry.add(full_name("get_all_windows"), get_all_windows(pool, application));
}

}  // namespace keymoor::plugins
