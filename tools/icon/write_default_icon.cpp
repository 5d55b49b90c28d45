// Writes the program's default icon, the padlock drawn in src/app/default_icon.cpp, as a
// 256 x 256 RGBA PNG file. The build makes the executable's icons from this file, so the
// artwork exists in one place only.
//
//   write_default_icon <output.png>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/default_icon.h"
#include "png_image.h"
#include "support/error.h"

namespace {

keymoor::Status write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return keymoor::fail("cannot write " + path);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_default_icon <output.png>\n", stderr);
    return 2;
  }
  const keymoor::platform::ImageView icon = keymoor::app::default_window_icon();
  const keymoor::Status written =
      write_file(argv[1], keymoor::tools::encode_png(icon.rgba, icon.width, icon.height));
  if (!written) {
    std::fprintf(stderr, "write_default_icon: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
