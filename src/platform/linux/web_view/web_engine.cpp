#include "platform/linux/web_view/web_engine.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/system/folders.h"
#include "platform/linux/web_view/protocol.h"
#include "platform/linux/web_view/web_sandbox.h"
#include "platform/linux/web_view/web_extension/navigation_wire.h"
#include "platform/linux/window/web_window.h"

namespace keymoor::platform::gtk {
namespace {

// Where the install rules put the extension, relative to the installed executable's folder.
constexpr std::string_view installed_extension_folder = KEYMOOR_INSTALLED_EXTENSION_FOLDER;

// In the data folder, beside what the engine keeps there itself.
constexpr std::string_view cookie_file = "cookies.sqlite";

// Beside the executable in the build tree; in an installation, the private library folder,
// found from the executable's own place so that the installation may be moved as a whole.
// Without "..": the sandbox mounts the folder at the same path, which must make sense there.
Result<std::string> extension_folder() {
  auto executable = executable_folder();
  if (!executable) return executable;
  const std::string candidates[] = {
      *executable + "/" + std::string(wire::extension_folder),
      *executable + "/" + std::string(installed_extension_folder),
  };
  for (const std::string& folder : candidates) {
    const std::string module = folder + "/" + std::string(wire::extension_file);
    if (!g_file_test(module.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    gchar* plain = g_canonicalize_filename(folder.c_str(), nullptr);
    std::string found(plain);
    g_free(plain);
    return found;
  }
  // Without the extension no top-level navigation could be judged (and none would load).
  return fail("the web process extension is missing: neither " + candidates[0] + " nor " +
              candidates[1] + " holds " + std::string(wire::extension_file));
}

// The sandbox shows the web process the system's library folders read-only, and with them an
// extension installed under /usr or /usr/local; the build tree's, or an installation
// elsewhere, is added.
bool visible_in_sandbox(std::string_view folder) {
  for (std::string_view library : {"/usr/lib/", "/usr/lib64/", "/usr/local/lib/",
                                   "/usr/local/lib64/"}) {
    if (folder.starts_with(library)) return true;
  }
  return false;
}

// The engine's own default would be persistent, in folders named after the program rather
// than the application, with cookies kept in memory only; a process told nothing keeps nothing.
WebKitWebsiteDataManager* new_data_manager(const std::optional<WebDataFolders>& web_data) {
  if (!web_data) return webkit_website_data_manager_new_ephemeral();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", web_data->data.c_str(), "base-cache-directory",
      web_data->cache.c_str(), nullptr);
  // Cookies are the one kind of state the manager does not keep on disk by itself, and the
  // service's sign-in lives in them.
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(manager);
  const std::string jar = web_data->data + "/" + std::string(cookie_file);
  webkit_cookie_manager_set_persistent_storage(cookies, jar.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // The engine's default, written out so that the service's pages never see third-party
  // cookies whatever a later engine's default becomes.
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  return manager;
}

}  // namespace

Result<std::unique_ptr<WebEngine>> WebEngine::create(
    std::shared_ptr<MainQueue> queue, const std::optional<WebDataFolders>& web_data) {
  auto folder = extension_folder();
  if (!folder) return std::unexpected(folder.error());
  if (Status sandbox = check_web_sandbox(); !sandbox) return std::unexpected(sandbox.error());
  end_program_on_sandbox_failure();

  WebKitWebsiteDataManager* manager = new_data_manager(web_data);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);  // the context holds its own reference
  // Every download goes to its window, which cancels those the user did not ask for before a
  // byte is written; one of no window of ours is cancelled here.
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     WebKitWebView* view = webkit_download_get_web_view(download);
                     if (WebWindow* window = WebWindow::from_view(view)) {
                       window->take_download(download);
                     } else {
                       webkit_download_cancel(download);
                     }
                   }),
                   nullptr);
  std::unique_ptr<WebEngine> engine(new WebEngine(std::move(queue), context));
  WebEngine* raw = engine.get();
  auto channel = NavigationChannel::create(
      [raw](std::uint64_t page_id, std::string_view uri) { return raw->judge(page_id, uri); });
  if (!channel) return std::unexpected(channel.error());
  engine->channel_ = std::move(*channel);

  // All before the first web process starts: it reads them once, and the engine ends the
  // program when the sandbox is changed later.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // Read-only is enough: connecting to a socket writes nothing to its folder.
  webkit_web_context_add_path_to_sandbox(context, engine->channel_->folder().c_str(), TRUE);
  if (!visible_in_sandbox(*folder)) {
    webkit_web_context_add_path_to_sandbox(context, folder->c_str(), TRUE);
  }
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", engine->channel_->socket_path().c_str(),
                             engine->channel_->token().c_str()));

  register_protocol(context);
  return engine;
}

WebEngine::WebEngine(std::shared_ptr<MainQueue> queue, WebKitWebContext* context)
    : queue_(std::move(queue)), context_(context) {}

WebEngine::~WebEngine() {
  channel_.reset();
  g_object_unref(context_);
}

void WebEngine::add_page(std::uint64_t page_id, WebWindow* window) { pages_[page_id] = window; }

void WebEngine::remove_page(std::uint64_t page_id) { pages_.erase(page_id); }

NavigationDecision WebEngine::judge(std::uint64_t page_id, std::string_view uri) {
  auto it = pages_.find(page_id);
  // A page that no window owns any more has nowhere to go.
  if (it == pages_.end()) return NavigationDecision::Cancel;
  return it->second->judge_top_level_navigation(uri);
}

}  // namespace keymoor::platform::gtk
