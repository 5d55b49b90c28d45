// The shell's environment options object, read and written the way the runtime does: through
// its interface, with strings that come back as CoTaskMemAlloc copies.
#include "platform/windows/web_view/webview2/environment_options.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "com_test_support.h"
#include "platform/windows/web_view/webview2/handlers.h"
#include "platform/windows/web_view/webview2/task_text.h"

namespace keymoor::platform::windows::webview2 {
namespace {

using Options = ICoreWebView2EnvironmentOptions;

// Whether COM's task allocator handed out `memory` (as CoTaskMemAlloc does).
bool from_task_allocator(void* memory) {
  // CoGetMalloc hands out a counted reference, so the function releases the allocator once the
  // answer is stored in `ours`.
  IMalloc* allocator = nullptr;
  if (FAILED(CoGetMalloc(1, &allocator))) return false;
  // DidAlloc answers 1 for its own block, 0 for a foreign one and -1 when it cannot tell.
  // Comparing with 1 counts the unsure answer as a failure.
  const bool ours = allocator->DidAlloc(memory) == 1;
  allocator->Release();
  return ours;
}

// One text property as data: its getter, its setter and the field of the initial values that feeds
// it. The tests loop over these rows, so a new text property needs a row here and nothing more to
// get the same checks.
struct TextProperty {
  const char* name;
  HRESULT (STDMETHODCALLTYPE Options::*get)(LPWSTR*);
  HRESULT (STDMETHODCALLTYPE Options::*put)(LPCWSTR);
  // A pointer to a data member: `values.*property.value` picks this property's field out of any
  // EnvironmentOptionValues.
  std::optional<std::wstring> EnvironmentOptionValues::*value;
};

const TextProperty text_properties[] = {
    {"AdditionalBrowserArguments", &Options::get_AdditionalBrowserArguments,
     &Options::put_AdditionalBrowserArguments,
     &EnvironmentOptionValues::additional_browser_arguments},
    {"Language", &Options::get_Language, &Options::put_Language,
     &EnvironmentOptionValues::language},
    {"TargetCompatibleBrowserVersion", &Options::get_TargetCompatibleBrowserVersion,
     &Options::put_TargetCompatibleBrowserVersion,
     &EnvironmentOptionValues::target_compatible_browser_version},
};

// Values the shell might set, different for every property.
EnvironmentOptionValues distinct_values() {
  // Since no two texts are equal, a getter wired to the wrong field returns a text that its test
  // row does not expect.
  EnvironmentOptionValues values;
  values.additional_browser_arguments = L"--disable-features=msSmartScreenProtection";
  values.language = L"de-CH";
  values.target_compatible_browser_version = L"120.0.2210.55";
  values.allow_single_sign_on_using_os_primary_account = true;
  return values;
}

// Reads each property twice, checks where the memory came from, then spoils one copy and reads a
// third time.
TEST(EnvironmentOptions, EachGetHandsOutAnIndependentTaskAllocatorCopy) {
  const EnvironmentOptionValues values = distinct_values();
  ComPtr<Options> options = make_environment_options(values);
  for (const TextProperty& property : text_properties) {
    SCOPED_TRACE(property.name);
    // Dereferencing is valid because distinct_values() fills all three optional texts.
    const std::wstring expected = *(values.*property.value);
    TaskText first;
    TaskText second;
    ASSERT_EQ((options.get()->*property.get)(first.put()), S_OK);
    ASSERT_EQ((options.get()->*property.get)(second.put()), S_OK);
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    // Both copies are alive here, so equal addresses could not come from the allocator reusing a
    // freed block. They would mean that one buffer was handed out twice.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(from_task_allocator(const_cast<wchar_t*>(first.get())));
    EXPECT_EQ(first.view(), expected);
    EXPECT_EQ(second.view(), expected);

    // The caller owns its copy: writing into it changes neither the other copy nor the object.
    const_cast<wchar_t*>(first.get())[0] = L'#';
    // The third read happens after the write into `first`. If the getter had exposed the object's
    // own buffer, this text would now start with '#'.
    TaskText third;
    ASSERT_EQ((options.get()->*property.get)(third.put()), S_OK);
    EXPECT_EQ(second.view(), expected);
    EXPECT_EQ(third.view(), expected);
  }
}

TEST(EnvironmentOptions, PutKeepsACopyOfTheCallersText) {
  ComPtr<Options> options = make_environment_options({});
  for (const TextProperty& property : text_properties) {
    SCOPED_TRACE(property.name);
    // The runtime's strings are only valid during the call.
    std::wstring passed = L"--lang=fr-FR";
    ASSERT_EQ((options.get()->*property.put)(passed.c_str()), S_OK);
    // Overwrites the 12 characters with 12 others, so the string needs no new storage. An object
    // that had kept only the pointer would read back a row of x's below.
    passed.assign(passed.size(), L'x');
    TaskText read;
    ASSERT_EQ((options.get()->*property.get)(read.put()), S_OK);
    EXPECT_EQ(read.view(), L"--lang=fr-FR");
  }
}

// Absent and empty are different answers: a property without a value reads as a null pointer,
// while the empty text reads as an allocated string of length zero.
TEST(EnvironmentOptions, AbsentNullAndEmptyTexts) {
  struct Row {
    const char* case_name;
    // When true, the object starts with a text and `put` is then passed to the setter. When false
    // the setter is not called and `put` is ignored.
    bool put_first;
    const wchar_t* put;
    bool expect_null;
    std::wstring expected;
  };
  const Row rows[] = {
      {"never set", false, nullptr, true, L""},
      {"set to null", true, nullptr, true, L""},
      {"set to the empty text", true, L"", false, L""},
      {"set to a text", true, L"en-GB", false, L"en-GB"},
  };
  for (const TextProperty& property : text_properties) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(property.name) + ": " + row.case_name);
      EnvironmentOptionValues values;
      // Gives the setter something to replace. Without it, a put that ignored null would leave the
      // property absent and the "set to null" row would pass anyway.
      if (row.put_first) values.*property.value = L"replaced";
      ComPtr<Options> options = make_environment_options(values);
      if (row.put_first) {
        ASSERT_EQ((options.get()->*property.put)(row.put), S_OK);
      }
      // Starts from a non-null address, so a getter that returned S_OK without writing its out
      // pointer would fail the null rows.
      LPWSTR read = reinterpret_cast<LPWSTR>(&values);  // must be overwritten
      ASSERT_EQ((options.get()->*property.get)(&read), S_OK);
      if (row.expect_null) {
        EXPECT_EQ(read, nullptr);
      } else {
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::wstring(read), row.expected);
      }
      // CoTaskMemFree accepts null, so one call serves both kinds of row.
      CoTaskMemFree(read);
    }
  }
}

TEST(EnvironmentOptions, EveryGetterAnswersENullOutPointerWithEPointer) {
  ComPtr<Options> options = make_environment_options(distinct_values());
  for (const TextProperty& property : text_properties) {
    SCOPED_TRACE(property.name);
    EXPECT_EQ((options.get()->*property.get)(nullptr), E_POINTER);
  }
  // The flag's getter takes a BOOL pointer, does not fit the TextProperty signatures and so is
  // checked outside the loop.
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), E_POINTER);
}

TEST(EnvironmentOptions, SingleSignOnFlag) {
  struct Row {
    const char* case_name;
    bool initial;
    // Empty means that the setter is not called, so the row reads what the initial values gave.
    std::optional<BOOL> put;
    BOOL expected;
  };
  const Row rows[] = {
      {"off by default", false, std::nullopt, FALSE},
      {"on from the values", true, std::nullopt, TRUE},
      {"switched on", false, TRUE, TRUE},
      {"switched off", true, FALSE, FALSE},
      {"any non-zero BOOL is on", false, 2, TRUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    EnvironmentOptionValues values;
    values.allow_single_sign_on_using_os_primary_account = row.initial;
    ComPtr<Options> options = make_environment_options(values);
    if (row.put) {
      ASSERT_EQ(options->put_AllowSingleSignOnUsingOSPrimaryAccount(*row.put), S_OK);
    }
    // 7 is neither TRUE nor FALSE, so a getter that writes nothing fails every row. The comparison
    // is with exactly 0 or 1: the row that puts 2 must read back 1.
    BOOL allow = 7;
    ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
    EXPECT_EQ(allow, row.expected);
  }
}

TEST(EnvironmentOptions, IsACountedComObjectOfItsOwnInterface) {
  ComPtr<Options> options = make_environment_options({});
  Options* raw = options.get();
  // The new object has one reference, held by `options`. The counts below all start from this 1.
  EXPECT_EQ(references(raw), 1u);
  struct Row {
    const char* asked_for;
    GUID iid;
    HRESULT answer;
  };
  const Row rows[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"ICoreWebView2EnvironmentOptions", IID_ICoreWebView2EnvironmentOptions, S_OK},
      // The later option interfaces derive from IUnknown on their own; this object has none.
      {"ICoreWebView2EnvironmentOptions2", iid_from_text("{FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2}"),
       E_NOINTERFACE},
      {"a handler interface", IID_ICoreWebView2NavigationStartingEventHandler, E_NOINTERFACE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked_for);
    // Filled with a non-null pointer beforehand, so the refused rows show that QueryInterface
    // itself writes null.
    void* found = raw;
    EXPECT_EQ(raw->QueryInterface(row.iid, &found), row.answer);
    if (row.answer == S_OK) {
      EXPECT_EQ(found, static_cast<void*>(raw));
      // A successful query adds a reference, taking the count from 1 to 2. This Release gives it
      // back, so each row starts from 1 again.
      EXPECT_EQ(static_cast<IUnknown*>(found)->Release(), 1u);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  // The ID is one the object supports, so the refusal can come only from the null out pointer. The
  // last check of the test shows that it left no reference behind.
  EXPECT_EQ(raw->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(references(raw), 1u);
}

}  // namespace
}  // namespace keymoor::platform::windows::webview2
