/*
 * Registers the page commands that create images and read them back. Creating one checks the
 * page's arguments, builds the image against the image quota of the calling web view's resource
 * table and adds it to that table; reading pixels or size looks an image up there by its `rid`.
 * Each step returns a Result, and the first failure becomes the command's error. The handlers keep
 * references to the application, which therefore has to outlive the registry they are added to.
 */
#include "plugins/image/image_plugin.h"

#include <memory>
#include <string>
#include <utility>

#include "bridge/bridge.h"
#include "bridge/dispatch/arguments.h"
#include "plugins/application_work.h"
#include "plugins/image/image.h"

namespace keymoor::plugins {

namespace {

using nlohmann::ordered_json;

// Copies the page's `rgba` array into bytes. A missing key and a value that is no byte array give
// different argument errors; the second carries the text byte_array wrote into `error`.
Result<std::vector<std::uint8_t>> rgba_argument(const bridge::Invocation& invocation) {
  Result<const nlohmann::json*> found =
      bridge::find_argument(invocation.command, invocation.body, "rgba");
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) {
    return fail(bridge::argument_error(
        "rgba", invocation.command,
        "command " + invocation.command + " missing required key rgba"));
  }
  std::string error;
  std::optional<std::vector<std::uint8_t>> bytes = byte_array(**found, &error);
  if (!bytes) return fail(bridge::argument_error("rgba", invocation.command, error));
  // *bytes is an lvalue inside the optional, so without the move the whole pixel buffer would be
  // copied into the result.
  return std::move(*bytes);
}

// The pixels as JSON text, written straight into the reply rather than built as a JSON value.
bridge::Reply rgba_reply(const app::Application& application,
                         const bridge::Invocation& invocation) {
  auto rid = bridge::required_argument<app::ResourceId>(invocation, "rid");
  if (!rid) return bridge::Reply::fail(rid.error().message);
  auto table = calling_resources(application, invocation);
  if (!table) return bridge::Reply::fail(table.error().message);
  // The shared pointer keeps the pixels alive until their text is written, whatever happens to the
  // table's entry.
  auto image = (*table)->get_as<Image>(*rid);
  if (!image) return bridge::Reply::fail(image.error().message);
  return bridge::Reply::ok_json(rgba_json_text((*image)->rgba()));
}

void register_image_commands(bridge::CommandRegistry& registry, app::Application& application) {
  registry.add(
      "plugin:image|new",
      sync_command(application,
                   [&application](bridge::Invocation& invocation) -> Result<ordered_json> {
                     // Arguments are read before the table is touched, so a bad argument leaves no
                     // trace there and is reported ahead of a table error.
                     auto rgba = rgba_argument(invocation);
                     if (!rgba) return std::unexpected(rgba.error());
                     auto width = bridge::required_argument<std::uint32_t>(invocation, "width");
                     if (!width) return std::unexpected(width.error());
                     auto height = bridge::required_argument<std::uint32_t>(invocation, "height");
                     if (!height) return std::unexpected(height.error());
                     auto table = calling_resources(application, invocation);
                     if (!table) return std::unexpected(table.error());
                     // create compares the byte count with the dimensions before it takes quota: 2
                     // x 2 needs exactly 16 bytes and is charged 1024, while 100 x 50 needs 20000
                     // and is charged 20000. The charge moves into the image and is held as long
                     // as the image lives.
                     auto image = Image::create(std::move(*rgba), *width, *height,
                                                *(*table)->limits().image_bytes);
                     if (!image) return std::unexpected(image.error());
                     // create returns a pointer to const, whereas get_as<Image> hands out
                     // non-const ones, so the const is cast away for the table. Image's own
                     // accessors are all const.
                     return (*table)->add(std::const_pointer_cast<Image>(std::move(*image)));
                   }));
  // Has its own handler because the reply is finished JSON text, not the ordered_json value that
  // the sync_command handlers here return. The worker pool is looked up at registration, so the
  // bridge must exist by then and the pool must outlive the handler.
  registry.add("plugin:image|rgba",
               {bridge::Execution::Sync, [&application, &pool = application.bridge()->workers()](
                                             bridge::Invocation invocation) {
                  // The reply goes first because rgba_reply still reads `rid` from the body that
                  // the next call releases.
                  invocation.reply(rgba_reply(application, invocation));
                  bridge::release_arguments(pool, invocation.body);
                }});
  registry.add("plugin:image|size",
               sync_command(application,
                            [&application](bridge::Invocation& invocation) -> Result<ordered_json> {
                              auto rid =
                                  bridge::required_argument<app::ResourceId>(invocation, "rid");
                              if (!rid) return std::unexpected(rid.error());
                              auto table = calling_resources(application, invocation);
                              if (!table) return std::unexpected(table.error());
                              auto image = (*table)->get_as<Image>(*rid);
                              if (!image) return std::unexpected(image.error());
                              ordered_json size = ordered_json::object();
                              size["width"] = (*image)->width();
                              size["height"] = (*image)->height();
                              return size;
                            }));
  // Registered although it only fails, so that the page gets this explicit reason; the arguments
  // are not read. The same holds for from_path.
  registry.add("plugin:image|from_bytes",
               sync_command(application, [](bridge::Invocation&) -> Result<ordered_json> {
                 return fail("decoding images from bytes is not supported");
               }));
  registry.add("plugin:image|from_path",
               sync_command(application, [](bridge::Invocation&) -> Result<ordered_json> {
                 return fail("loading images from a path is not supported");
               }));
}

}  // namespace

// The commands are added in `initialize`, not when the plug-in is described, since the registry is
// reached through the application's bridge.
app::Plugin image_plugin() {
  return {.name = "image", .page_script = {}, .initialize = [](app::Application& application) -> Status {
            register_image_commands(application.bridge()->commands(), application);
            return {};
          }};
}

}  // namespace keymoor::plugins
