/*
 * Runs the registered image commands through the bridge and compares each whole reply as text. The
 * fixture constructor starts the bridge, sets up both plug-ins and adds the window; call() then
 * finds a handler, runs it and flattens its reply to a string. Images live in a resource table
 * between calls, and each test gets a new fixture, so literal ids such as 1 and 2 depend on the
 * order of calls inside one test. The argument test goes round the bridge and gives
 * image_from_argument a table of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"
#include "plugins/image/image.h"
#include "plugins/image/image_plugin.h"
#include "plugins/resources/resources_plugin.h"
#include "support/app_fixture.h"

namespace keymoor::plugins {
namespace {

using nlohmann::json;

// The image and resources plug-ins on the fake shell, with the window `main` whose web view
// owns the resource table the commands use.
struct ImageCommands : ::testing::Test {
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return from the function and
  // cannot be used in a constructor.
  ImageCommands() {
    EXPECT_TRUE(fixture.application.start_bridge(diagnostics));
    EXPECT_TRUE(image_plugin().initialize(fixture.application));
    EXPECT_TRUE(resources_plugin().initialize(fixture.application));
    platform::WindowDescription description;
    description.label = "main";
    EXPECT_TRUE(fixture.application.add_window(fixture.shell.create_window(description).value()));
  }

  // "ok <json>" or "error <json>": the one reply, which comes within the dispatch.
  std::string call(std::string_view command, json body) {
    // The lookup uses the full name, "plugin:image|new"; the shorter name is cut out only for the
    // invocation.
    const bridge::CommandHandler* handler =
        fixture.application.bridge()->commands().find(std::string(command));
    // A command that was never registered shows up as a text mismatch in the calling test instead
    // of a null dereference here.
    if (handler == nullptr) return "missing";
    std::vector<std::string> replies;
    // Only the part after the bar is passed on: "plugin:image|new" runs as "new", the name that
    // argument errors quote. Without a bar, find gives npos, npos + 1 wraps to 0 and the whole
    // name is kept.
    handler->run(bridge::Invocation{
        .window_label = "main",
        .webview_label = "main",
        .command = std::string(command.substr(command.find('|') + 1)),
        .body = std::move(body),
        .headers = {},
        .reply = [&replies](bridge::Reply reply) {
          // A failure is a JSON value and has to be dumped, so a message appears in quotes; a
          // success already carries JSON text.
          replies.push_back(reply.kind == bridge::Reply::Kind::Failure ? "error " + reply.failure.dump()
                                                                       : "ok " + reply.json);
        }});
    EXPECT_EQ(replies.size(), 1u) << command;
    // The size check above does not stop the function, so an empty list must be caught before the
    // first reply is read.
    return replies.empty() ? "none" : replies[0];
  }

  // Declared before the fixture, so it is destroyed after it: the stream given to start_bridge
  // outlives the application.
  std::ostringstream diagnostics;
  testing::AppFixture fixture;
};

// Four pixels of four bytes, 16 in all. The last pixel has four different values, so swapped
// channels would show.
const json kTwoByTwo = json::array({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4});

TEST_F(ImageCommands, ImageFromPixelsAnswersItsSizeAndBytes) {
  const std::string made =
      call("plugin:image|new", json{{"rgba", kTwoByTwo}, {"width", 2}, {"height", 2}});
  // Fatal, because the calls below name this image by id 1.
  ASSERT_EQ(made, "ok 1");
  // Compared as text, so key order counts: width comes first, whereas a dumped nlohmann::json
  // object would sort height before it.
  EXPECT_EQ(call("plugin:image|size", json{{"rid", 1}}), R"(ok {"width":2,"height":2})");
  EXPECT_EQ(call("plugin:image|rgba", json{{"rid", 1}}), "ok " + kTwoByTwo.dump());
  // Ids are unique within the table.
  EXPECT_EQ(call("plugin:image|new", json{{"rgba", json::array()}, {"width", 0}, {"height", 0}}),
            "ok 2");
  // Every byte value comes back written as the JSON library writes it.
  json every_byte = json::array();
  // 256 values fill 8 x 8 pixels of 4 bytes exactly. They count down from 255 to 0, so a lost or
  // reordered byte changes the text.
  for (int i = 0; i < 256; ++i) every_byte.push_back(255 - i);
  ASSERT_EQ(call("plugin:image|new", json{{"rgba", every_byte}, {"width", 8}, {"height", 8}}),
            "ok 3");
  EXPECT_EQ(call("plugin:image|rgba", json{{"rid", 3}}), "ok " + every_byte.dump());
}

TEST_F(ImageCommands, RefusesPixelsThatDoNotFitTheSize) {
  struct Row {
    const char* name;
    json body;
    std::string expected;
  };
  // The first three rows have well-formed arguments and fail on width x height x 4. 65536 x 65536
  // x 4 is 17179869184, although the pixel count alone would wrap to 0 in 32 bits. The largest
  // size needs more than 64 bits can hold, and the message then gives the 64-bit maximum. The last
  // three rows fail while the arguments are read, so their errors name the key and the command.
  const std::vector<Row> rows = {
      {"too few bytes", json{{"rgba", json::array({1, 2, 3})}, {"width", 1}, {"height", 1}},
       R"(error "invalid RGBA image: 1 x 1 pixels need 4 bytes, but 3 were given")"},
      {"a product past 32 bits",
       json{{"rgba", json::array({1, 2, 3, 4})}, {"width", 65536}, {"height", 65536}},
       R"(error "invalid RGBA image: 65536 x 65536 pixels need 17179869184 bytes, but 4 were given")"},
      {"the largest size", json{{"rgba", json::array()}, {"width", 4294967295u}, {"height", 4294967295u}},
       R"(error "invalid RGBA image: 4294967295 x 4294967295 pixels need 18446744073709551615 bytes, but 0 were given")"},
      {"a value that is no byte", json{{"rgba", json::array({1, 256, 3, 4})}, {"width", 1}, {"height", 1}},
       R"(error "invalid args `rgba` for command `new`: invalid value: 256, expected a byte value from 0 to 255")"},
      {"a negative size", json{{"rgba", json::array()}, {"width", -1}, {"height", 0}},
       R"(error "invalid args `width` for command `new`: number -1 is not an integer from 0 to 4294967295")"},
      {"no pixels", json{{"width", 1}, {"height", 1}},
       R"(error "invalid args `rgba` for command `new`: command new missing required key rgba")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(call("plugin:image|new", row.body), row.expected);
  }
}

TEST_F(ImageCommands, DecodingIsNotOffered) {
  // No arguments, and arguments of a plausible shape, get the same refusal: the reply does not
  // depend on the body.
  for (const json& body : {json::object(), json{{"bytes", json::array({137, 80})}}, json{{"path", "/a.png"}}}) {
    EXPECT_EQ(call("plugin:image|from_bytes", body),
              R"(error "decoding images from bytes is not supported")");
    EXPECT_EQ(call("plugin:image|from_path", body),
              R"(error "loading images from a path is not supported")");
  }
}

TEST_F(ImageCommands, ClosedIdIsInvalidForEveryCommand) {
  ASSERT_EQ(call("plugin:image|new", json{{"rgba", kTwoByTwo}, {"width", 2}, {"height", 2}}), "ok 1");
  // The resources plug-in closes what the image plug-in made, which works only because both use
  // the same web view's table.
  EXPECT_EQ(call("plugin:resources|close", json{{"rid", 1}}), "ok null");
  const std::string invalid = R"(error "The resource id 1 is invalid.")";
  EXPECT_EQ(call("plugin:image|size", json{{"rid", 1}}), invalid);
  EXPECT_EQ(call("plugin:image|rgba", json{{"rid", 1}}), invalid);
  // Closing twice is an error too, not a silent success.
  EXPECT_EQ(call("plugin:resources|close", json{{"rid", 1}}), invalid);
  // A closed id is not handed out again.
  EXPECT_EQ(call("plugin:image|new", json{{"rgba", kTwoByTwo}, {"width", 2}, {"height", 2}}), "ok 2");
}

TEST_F(ImageCommands, ImageArgumentFormsAreTriedInOrder) {
  app::ResourceTable table;
  // The table is new, so this image gets id 1 and the entry below id 2, the number written into
  // the expected text.
  const app::ResourceId image_id = table.add(std::make_shared<Image>(std::vector<std::uint8_t>{9, 8, 7, 6}, 1, 1));
  // A resource that is not an image, to show that an id must also lead to the right type.
  struct Entry final : app::Resource {};
  const app::ResourceId other_id = table.add(std::make_shared<Entry>());
  const std::string no_variant =
      "invalid args `icon` for command `set_icon`: data did not match any variant of untagged "
      "enum ImageArgument";
  struct Row {
    const char* name;
    json value;
    std::string expected;  // "WxH" of the image, or the error text
  };
  // A value that has the shape of one form gets that form's own error; the general text is left
  // for values that fit none. So [137, 80, 78, 71] is refused as raw bytes, while [1, 300] matches
  // nothing because 300 is no byte. Likewise an object with all three keys but too few bytes
  // reports its length, and one without height reports no variant. An id of another type reads the
  // same as an unknown id.
  const std::vector<Row> rows = {
      {"a path", "/icons/a.png", "expected RGBA image data, found a file path"},
      {"encoded bytes", json::array({137, 80, 78, 71}), "expected RGBA image data, found raw bytes"},
      {"an empty array counts as bytes", json::array(), "expected RGBA image data, found raw bytes"},
      {"an image id", image_id, "1x1"},
      {"an id of something else", other_id, "The resource id 2 is invalid."},
      {"an unknown id", 77, "The resource id 77 is invalid."},
      {"pixels", json{{"rgba", json::array({1, 2, 3, 4, 5, 6, 7, 8})}, {"width", 2}, {"height", 1}}, "2x1"},
      {"pixels of the wrong length", json{{"rgba", json::array({1})}, {"width", 1}, {"height", 1}},
       "invalid RGBA image: 1 x 1 pixels need 4 bytes, but 1 were given"},
      {"an array that is no bytes", json::array({1, 300}), no_variant},
      {"a negative id", -1, no_variant},
      {"a fraction", 1.5, no_variant},
      {"a boolean", true, no_variant},
      {"an object without height", json{{"rgba", json::array()}, {"width", 0}}, no_variant},
      {"null", nullptr, no_variant},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto image = image_from_argument(row.value, table, "icon", "set_icon");
    // Success and failure are folded into one string so that a single column can hold either
    // outcome.
    const std::string got = image ? std::to_string((*image)->width()) + "x" +
                                        std::to_string((*image)->height())
                                  : image.error().message;
    EXPECT_EQ(got, row.expected);
  }
}

}  // namespace
}  // namespace keymoor::plugins
