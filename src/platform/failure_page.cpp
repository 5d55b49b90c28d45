/*
 * Builds the HTML document shown in place of a service that cannot be displayed. failure_page
 * joins fixed markup, the inline style and the drawing with three variable texts: the heading from
 * failure_heading, the sentence from reason and the retry address. Those three pass through
 * escaped on the way in, while the constants are inserted as they are, so markup belongs in the
 * constants alone.
 */
#include "platform/failure_page.h"

namespace keymoor::platform {
namespace {

// Text and double-quoted attribute values alike.
std::string escaped(std::string_view text) {
  // Each input character is replaced once and the output is not scanned again, so text that
  // already reads &lt; comes out as &amp;lt; and is displayed literally.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string_view reason(FailureKind kind) {
  switch (kind) {
    case FailureKind::Offline:
      return "You are offline. Keymoor tries again as soon as the network is back.";
    case FailureKind::NoAnswer:
      return "The service did not answer. Keymoor tries again by itself in a moment.";
    case FailureKind::Untrusted:
      return "The service's certificate is not trusted, so Keymoor does not show its page. "
             "There is no way past this: someone may be standing in for the service.";
    case FailureKind::Crashed:
      return "Its page stopped working three times in a minute.";
  }
  // Reached only by a value outside the enumeration; the page then has an empty paragraph.
  return {};
}

constexpr std::string_view kPadlock =
    R"(<svg width="72" height="72" viewBox="0 0 48 48" aria-hidden="true">)"
    R"(<path d="M14 21v-7a10 10 0 0 1 20 0v7" fill="none" stroke="#b3261e" stroke-width="4"/>)"
    R"(<rect x="6" y="20" width="36" height="24" rx="5" fill="#1d1d1f"/>)"
    R"(<circle cx="24" cy="30" r="4" fill="#f4f4f5"/>)"
    R"(<rect x="22.5" y="31" width="3" height="7" rx="1.5" fill="#f4f4f5"/></svg>)";

constexpr std::string_view kStyle =
    "html{height:100%}body{margin:0;min-height:100%;display:flex;align-items:center;"
    "justify-content:center;font:16px/1.5 system-ui,sans-serif;background:#f4f4f5;"
    "color:#1d1d1f}main{max-width:32em;padding:2em;text-align:center}"
    "h1{font-size:1.5em;margin:.5em 0}p{margin:0 0 1.5em}"
    "a{display:inline-block;padding:.6em 1.6em;border-radius:6px;background:#1f5239;"
    "color:#fff;text-decoration:none;font-weight:600}a:focus{outline:3px solid #b3d4c2}";

}  // namespace

// The result is plain text with the host unescaped, so a caller that puts it into HTML must escape
// it, as failure_page does.
std::string failure_heading(FailureKind kind, std::string_view host) {
  return std::string(kind == FailureKind::Crashed ? "Keymoor can't show " : "Keymoor can't reach ") +
         std::string(host);
}

std::string failure_page(FailureKind kind, std::string_view host, std::string_view retry_address) {
  std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\"><title>Keymoor</title><style>";
  page += kStyle;
  page += "</style></head><body><main>";
  page += kPadlock;
  page += "<h1>" + escaped(failure_heading(kind, host)) + "</h1>";
  page += "<p>" + escaped(reason(kind)) + "</p>";
  // An address ending in ?a=1&b=2 is written as ?a=1&amp;b=2, which the HTML parser turns back
  // into the original address.
  page += "<a id=\"try-again\" href=\"" + escaped(retry_address) + "\">Try again</a>";
  page += "</main></body></html>";
  return page;
}

}  // namespace keymoor::platform
