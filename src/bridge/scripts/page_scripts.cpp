/*
 * Turns embedded script sources and the caller's BootstrapValues into the list of scripts a
 * document runs at its start. Each value first becomes a JSON.parse expression through
 * template_text or template_value, and render_template then puts it in place of its marker;
 * sources that take no values are added unchanged. bridge_bootstrap fixes the order of the list,
 * so a new script has to be placed there with care.
 */
#include "bridge/scripts/page_scripts.h"

#include <array>

#include "bridge/scripts/script_template.h"

namespace keymoor::embedded {
// A const object at namespace scope has internal linkage by default; extern is what lets these
// names link to definitions elsewhere.
extern const std::string_view page_object_creation_js;
extern const std::string_view page_sender_js;
extern const std::string_view page_payload_encoding_js;
extern const std::string_view page_metadata_js;
extern const std::string_view page_mode_js;
extern const std::string_view page_ipc_js;
extern const std::string_view page_core_js;
extern const std::string_view page_event_delivery_js;
}  // namespace keymoor::embedded

namespace keymoor::bridge {
namespace {

constexpr std::string_view kModeObject = R"({"pattern":"brownfield"})";
constexpr std::string_view kPrototypeFreeze = "Object.freeze(Object.prototype);\n";

std::string sender_script(std::string_view invoke_key) {
  // TemplateFill holds only views, so the text needs a named local that lives until
  // render_template has returned; a temporary here would leave the fill dangling.
  const std::string key = template_text(invoke_key);
  const std::array fills{TemplateFill{"invokeKey", key},
                         TemplateFill{"payloadEncoding", embedded::page_payload_encoding_js}};
  return render_template(embedded::page_sender_js, fills);
}

std::string metadata_script(std::string_view window_label, std::string_view webview_label) {
  const std::string window = template_text(window_label);
  const std::string webview = template_text(webview_label);
  const std::array fills{TemplateFill{"windowLabel", window}, TemplateFill{"webviewLabel", webview}};
  return render_template(embedded::page_metadata_js, fills);
}

// One function expression running, in order: the prototype freeze, the mode, ipc, the core and
// the event delivery function.
std::string core_bundle(const BootstrapValues& values) {
  // The mode is already JSON and is only quoted, while the two texts below must first become JSON
  // strings.
  const std::string mode = template_value(kModeObject);
  const std::string os_name = template_text(values.os_name);
  const std::string scheme = template_text(values.protocol_scheme);
  const std::array mode_fills{TemplateFill{"pattern", mode}};
  const std::array core_fills{TemplateFill{"osName", os_name},
                              TemplateFill{"protocolScheme", scheme}};
  // All parts share this one function scope: later parts can use what earlier ones declare, and
  // those declarations do not become globals of the page.
  std::string bundle = "(function () {\n";
  if (values.prototype_freeze == PrototypeFreeze::On) bundle += kPrototypeFreeze;
  bundle += render_template(embedded::page_mode_js, mode_fills);
  bundle += embedded::page_ipc_js;
  bundle += render_template(embedded::page_core_js, core_fills);
  bundle += embedded::page_event_delivery_js;
  bundle += "})();\n";
  return bundle;
}

}  // namespace

std::vector<std::string> bridge_bootstrap(const BootstrapValues& values) {
  std::vector<std::string> scripts;
  // Four fixed scripts plus at most one for each plug-in.
  scripts.reserve(4 + values.plugin_scripts.size());
  scripts.emplace_back(embedded::page_object_creation_js);
  scripts.push_back(sender_script(values.invoke_key));
  scripts.push_back(metadata_script(values.window_label, values.webview_label));
  scripts.push_back(core_bundle(values));
  for (std::string_view script : values.plugin_scripts) {
    if (script.empty()) continue;
    // A function of its own keeps a plug-in's var and function declarations apart from those of
    // the other plug-ins.
    std::string wrapped = "(function () { ";
    wrapped += script;
    wrapped += " })();";
    scripts.push_back(std::move(wrapped));
  }
  return scripts;
}

}  // namespace keymoor::bridge
