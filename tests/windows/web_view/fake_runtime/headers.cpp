/*
 * Puts the WebView2 header interfaces over a plain HeaderList. Request headers own their list,
 * while response headers share theirs with the response, so what AppendHeader adds is seen there
 * too. Both classes answer lookups through the same helpers, first_value, contains and
 * iterator_over, so they follow the same rules. parse_header_text makes such a list from the text
 * form.
 */
#include "headers.h"

#include "calls.h"
#include "defaults.h"
#include "out_param.h"
#include "text.h"

namespace keymoor::fake_runtime {
namespace {

using platform::windows::webview2::ComPtr;

// A null name matches no header, so a lookup with one ends as "not found" instead of failing on
// the pointer.
bool same_name(const std::wstring& a, LPCWSTR b) {
  return b != nullptr && lower_ascii(utf8(a)) == lower_ascii(utf8(b));
}

// Walks a snapshot of the list: headers added after it was made are not in it, as with the
// runtime's own.
class FakeHeaderIterator final
    : public Defaults_ICoreWebView2HttpHeadersCollectionIterator<
          FakeObject<FakeHeaderIterator, ICoreWebView2HttpHeadersCollectionIterator>> {
 public:
  explicit FakeHeaderIterator(HeaderList headers) : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    call("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
    // Both pointers are checked before either is written, and both results are null before
    // anything can fail, so a caller never reads an old value after an error.
    if (name == nullptr || value == nullptr) return E_POINTER;
    *name = nullptr;
    *value = nullptr;
    // Reached with an empty list, or once MoveNext has gone past the last header.
    if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
    if (HRESULT made = hand_out(headers_[at_].first, name); FAILED(made)) return made;
    return hand_out(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override {
    call("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
    return give(at_ < headers_.size() ? TRUE : FALSE, has_current);
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    call("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
    if (has_next == nullptr) return E_POINTER;
    // The position stops at the size of the list, so further calls at the end are harmless. With
    // two headers the first call answers TRUE, the second FALSE, and each one after that FALSE as
    // well.
    if (at_ < headers_.size()) ++at_;
    *has_next = at_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
  }

 private:
  friend class ComObject<FakeHeaderIterator, ICoreWebView2HttpHeadersCollectionIterator>;
  ~FakeHeaderIterator() = default;

  HeaderList headers_;
  std::size_t at_ = 0;
};

// Taking the list by value is what makes the snapshot: callers pass their own list and the copy
// moves into the iterator.
HRESULT iterator_over(HeaderList headers, ICoreWebView2HttpHeadersCollectionIterator** out) {
  return give_reference(
      ComPtr<ICoreWebView2HttpHeadersCollectionIterator>::adopt(
          new FakeHeaderIterator(std::move(headers))),
      out);
}

// The first match wins. When a name occurs twice, as Set-Cookie may, the later values can be
// reached only through an iterator. With no match the result is ERROR_NOT_FOUND and a null value.
HRESULT first_value(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  for (const auto& [header, text] : headers) {
    if (same_name(header, name)) return hand_out(text, value);
  }
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// An absent header is a normal answer here, S_OK with FALSE, whereas first_value reports it as an
// error.
HRESULT contains(const HeaderList& headers, LPCWSTR name, BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = FALSE;
  for (const auto& header : headers) {
    if (same_name(header.first, name)) *value = TRUE;
  }
  return S_OK;
}

class FakeRequestHeaders final
    : public Defaults_ICoreWebView2HttpRequestHeaders<
          FakeObject<FakeRequestHeaders, ICoreWebView2HttpRequestHeaders>> {
 public:
  explicit FakeRequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    call("ICoreWebView2HttpRequestHeaders::GetHeader");
    return first_value(headers_, name, value);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    call("ICoreWebView2HttpRequestHeaders::Contains");
    return contains(headers_, name, value);
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    call("ICoreWebView2HttpRequestHeaders::GetIterator");
    return iterator_over(headers_, value);
  }

 private:
  friend class ComObject<FakeRequestHeaders, ICoreWebView2HttpRequestHeaders>;
  ~FakeRequestHeaders() = default;

  HeaderList headers_;
};

// Works on the shared list itself, not on a copy, and the shared pointer keeps the list alive even
// if the response goes first.
class FakeResponseHeaders final
    : public Defaults_ICoreWebView2HttpResponseHeaders<
          FakeObject<FakeResponseHeaders, ICoreWebView2HttpResponseHeaders>> {
 public:
  explicit FakeResponseHeaders(std::shared_ptr<HeaderList> headers)
      : headers_(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    call("ICoreWebView2HttpResponseHeaders::AppendHeader");
    // A std::wstring must not be built from a null pointer, so both are refused before the list is
    // touched.
    if (name == nullptr || value == nullptr) return E_INVALIDARG;
    // Goes to the end even when the name is already there; values are neither replaced nor merged.
    // Iterators made earlier do not see it.
    headers_->emplace_back(name, value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    call("ICoreWebView2HttpResponseHeaders::Contains");
    return contains(*headers_, name, value);
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    call("ICoreWebView2HttpResponseHeaders::GetHeader");
    return first_value(*headers_, name, value);
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    call("ICoreWebView2HttpResponseHeaders::GetIterator");
    return iterator_over(*headers_, value);
  }

 private:
  friend class ComObject<FakeResponseHeaders, ICoreWebView2HttpResponseHeaders>;
  ~FakeResponseHeaders() = default;

  std::shared_ptr<HeaderList> headers_;
};

}  // namespace

ComPtr<ICoreWebView2HttpRequestHeaders> make_request_headers(HeaderList headers) {
  return ComPtr<ICoreWebView2HttpRequestHeaders>::adopt(new FakeRequestHeaders(std::move(headers)));
}

ComPtr<ICoreWebView2HttpResponseHeaders> make_response_headers(
    std::shared_ptr<HeaderList> headers) {
  return ComPtr<ICoreWebView2HttpResponseHeaders>::adopt(
      new FakeResponseHeaders(std::move(headers)));
}

// Cuts off one line per round until nothing is left. "A: 1", CR LF, "bad" gives the pairs ("A",
// "1") and ("", "bad").
HeaderList parse_header_text(std::wstring_view text) {
  HeaderList headers;
  while (!text.empty()) {
    const std::size_t end = text.find(L"\r\n");
    std::wstring_view line = text.substr(0, end);
    // The last line may lack a CR LF. Then end is npos, and npos + 2 would wrap round to 1 and
    // parse most of the line again, so the rest is set to empty instead.
    text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 2);
    if (line.empty()) continue;
    // Only the first colon separates: "Time: 10:30" gives the value "10:30". Spaces before the
    // value are dropped, those after it are kept.
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) {
      headers.emplace_back(L"", std::wstring(line));
      continue;
    }
    std::wstring_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
    headers.emplace_back(std::wstring(line.substr(0, colon)), std::wstring(value));
  }
  return headers;
}

}  // namespace keymoor::fake_runtime
