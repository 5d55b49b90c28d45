#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

namespace keymoor::platform::gtk {

// The window's word on a download, in a bar above the page as the find bar is: its progress
// while it runs long enough to be seen, then "Saved <name>" with "Show in folder", or why it
// could not be saved. A finished download's word goes away by itself after a while; the close
// button takes it away at once.
//
// The widgets belong to the window; this object may outlive them and then does nothing.
class DownloadBar {
 public:
  // `show_folder` opens a folder in the file manager.
  explicit DownloadBar(std::function<void(const std::string& folder)> show_folder);
  ~DownloadBar();
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  GtkWidget* widget() const { return bar_; }

  void progress(const std::string& name, double fraction);
  void saved(const std::string& name, const std::string& folder);
  void failed(const std::string& name, const std::string& reason);

 private:
  enum class Word : std::uint8_t { Running, Saved, Failed };
  void say(const std::string& text, Word word);
  void hide();
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  static gboolean on_timeout(gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);

  std::function<void(const std::string&)> show_folder_;
  GtkWidget* bar_ = nullptr;  // the GtkInfoBar; null once destroyed
  GtkWidget* label_ = nullptr;
  GtkWidget* folder_button_ = nullptr;
  std::string folder_;
  unsigned timeout_ = 0;
};

}  // namespace keymoor::platform::gtk
