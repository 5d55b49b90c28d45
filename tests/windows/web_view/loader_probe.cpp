// Drives the web view runtime loader for loader_test.sh over this Wine prefix's real registry,
// environment block and files. Each table row arranges the registry (HKLM and HKCU, the Edge
// updater's keys and the WebView2 policies), the WEBVIEW2_* variables and the files, runs the
// loader, checks what it found, and clears everything it arranged before the next row.
//
//   loader_probe.exe discover <scratch folder> <fake client library> <library without version>
//   loader_probe.exe create   <scratch folder> <fake client library> <library without export>
//   loader_probe.exe version
//
// Prints "ok <row>" or "FAIL <row>: <what>" per row, then "failures=<n>"; "version" prints
// "version=<text>" or "version=none". Refuses to run rows over a registry that already holds
// any of the keys it would clear.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_client_library.h"
#include "platform/windows/system/text.h"
#include "platform/windows/web_view/runtime_check.h"
#include "platform/windows/web_view/runtime_loader/webview2_loader.h"

namespace {

namespace win = keymoor::platform::windows;

// The ids are the key names that updater_key() puts below Clients and ClientState, and they also
// become part of the install folder's name.
constexpr wchar_t kRuntimeId[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kBetaId[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t kCanaryId[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Ends in a space because the rows append the list of searched channels to it, and the whole
// message is compared character for character.
constexpr const char* kNoneFound =
    "no WebView2 Runtime of version 86.0.616.0 or newer is installed in the release channels ";

// Every key a row may write, cleared after each row. The machine-wide updater keys are written
// where 64-bit Windows keeps the 32-bit updater's keys, by their WOW6432Node name, so that the
// loader finds them only through the 32-bit view; the native-view key is there for the row
// that checks that it is not read.
struct Area {
  // The predefined key that `key` is relative to; `key` itself carries no leading backslash.
  HKEY root;
  const wchar_t* key;
};
// clear() deletes these keys with everything below them, so a key that put() writes elsewhere
// would survive into the next row. The policies that policy() writes lie below the two Policies
// entries. wmain() checks the same list before the first deletion.
const Area kAreas[] = {
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate"},
    {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Microsoft\\Edge"},
    {HKEY_CURRENT_USER, L"Software\\Policies\\Microsoft\\Edge"},
};
// A variable that a row sets must be listed here, or it would still be set when the next row runs.
const wchar_t* const kVariables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
    L"WEBVIEW2_RELEASE_CHANNELS",          L"WEBVIEW2_CHANNEL_SEARCH_KIND",
    L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"FAKE_CLIENT_LIBRARY_RESULT",
};

// The numeric values are part of the folder names that install() builds: Machine gives "0-",
// MachineNativeView "1-" and User "2-". create() spells out the "2-" in its expected paths, so
// reordering the names breaks those rows.
enum class Hive { Machine, MachineNativeView, User };

std::wstring scratch;          // Windows path of the scratch folder
std::wstring fake_library;     // the stand-in client library
std::wstring other_library;    // a DLL without version record and without the export
// Each row installs into a folder of its own: a client library that an earlier row loaded
// stays loaded, and its file in use.
int row_number = 0;
// Counted by report(), printed as the last line and turned into the exit code by wmain().
int failures = 0;

// Creates the key, with its missing parents, and sets one string value. KEY_WOW64_64KEY pins the
// 64-bit view, so that a path with WOW6432Node in it is taken literally. A key that cannot be
// created is only printed, and the row goes on without it.
void put(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& text) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    std::printf("cannot write %s\n", win::narrow(key).c_str());
    return;
  }
  // The size is in bytes and includes the terminating null: "120.0.2210.91" has 13 characters, so
  // (13 + 1) * 2 = 28 bytes are stored.
  RegSetValueExW(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

std::wstring updater_key(Hive hive, const wchar_t* kind, const wchar_t* client) {
  const std::wstring base = hive == Hive::Machine ? L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\"
                            : hive == Hive::MachineNativeView ? L"SOFTWARE\\Microsoft\\EdgeUpdate\\"
                                                              : L"Software\\Microsoft\\EdgeUpdate\\";
  return base + kind + L"\\" + client;
}

// Both machine hives share one root, as they differ only in the path that updater_key() chooses.
HKEY root_of(Hive hive) { return hive == Hive::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Creates each parent in turn, then the folder itself. The search starts at index 3 to step over a
// drive prefix such as "C:\": for "C:\a\b" it creates "C:\a" and then "C:\a\b". Paths must
// therefore be absolute and use backslashes. A folder that exists already makes CreateDirectoryW
// fail, which is harmless here.
void make_folders(const std::wstring& path) {
  for (std::size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
}

// Puts `library` (or an empty file) at <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll.
void place_library(const std::wstring& folder, const std::wstring& library) {
  make_folders(folder + L"\\EBWebView\\x64");
  const std::wstring path = folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  if (library.empty()) {
    // A file of zero bytes is enough for rows that only need the library to be present. It has no
    // version record and cannot be loaded, which the last row of create() relies on.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  } else {
    // FALSE lets the copy replace a file left in the scratch folder by an earlier run.
    CopyFileW(library.c_str(), path.c_str(), FALSE);
  }
}

// A runtime installed through the updater: Clients\pv, ClientState\EBWebView and, when
// `library` is not null, the client library in the version folder.
std::wstring install(Hive hive, const wchar_t* client, const std::wstring& version,
                     const wchar_t* library = L"") {
  // Row, hive, client and version are all in the path, so that two installs within one row stay
  // apart. The second row of discover() gets <scratch>\row2\0-<id>\120.0.2210.91. row_number must
  // already be set for the current row.
  const std::wstring folder = scratch + L"\\row" + std::to_wstring(row_number) + L"\\" +
                             std::to_wstring(static_cast<int>(hive)) + L"-" + client + L"\\" +
                             version;
  // The version and the folder sit under two different keys, and both are written even when no
  // library is placed.
  put(root_of(hive), updater_key(hive, L"Clients", client), L"pv", version);
  put(root_of(hive), updater_key(hive, L"ClientState", client), L"EBWebView", folder);
  // Null and empty differ: null leaves the runtime registered without a library file, while an
  // empty string places an empty file.
  if (library != nullptr) place_library(folder, library);
  return folder;
}

// `root` makes it a machine or a user policy, `setting` is the subkey, and `name` is the program
// it applies to, or "*". Registry paths ignore case, so the one spelling serves both roots.
void policy(HKEY root, const wchar_t* setting, const wchar_t* name, const std::wstring& text) {
  put(root, std::wstring(L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\") + setting, name, text);
}

// Changes the environment of the probe's own process, which is enough because the loader runs
// inside it.
void variable(const wchar_t* name, const std::wstring& text) {
  SetEnvironmentVariableW(name, text.c_str());
}

// Looks in the same 64-bit view that put() writes to, so that wmain() checks the keys the rows
// would use.
bool key_exists(const Area& area) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(area.root, area.key, 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

void clear() {
  for (const Area& area : kAreas) {
    HKEY parent = nullptr;
    if (RegOpenKeyExW(area.root, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &parent) == ERROR_SUCCESS) {
      // Removes the key and its whole subtree in one call. Most rows write only some of the areas,
      // so a key that is not there is normal and the result is ignored.
      RegDeleteTreeW(parent, area.key);
      RegCloseKey(parent);
    }
  }
  // A null value removes the variable, rather than setting it to an empty text.
  for (const wchar_t* name : kVariables) SetEnvironmentVariableW(name, nullptr);
}

// An empty `problem` means that the row passed; otherwise it holds the mismatches that compare()
// described, one after the other.
void report(const std::string& row, const std::string& problem) {
  if (problem.empty()) {
    std::printf("ok   %s\n", row.c_str());
  } else {
    std::printf("FAIL %s: %s\n", row.c_str(), problem.c_str());
    ++failures;
  }
  // Keeps the finished rows visible if a later row crashes the probe, since output to a pipe or
  // file is buffered.
  std::fflush(stdout);
}

// Returns the mismatch as text instead of reporting it, so that several results can be joined with
// + and one row shows them together. Equal texts give an empty string. A wrong version reads:
// version is '120.0.2210.91', expected '121.0.2277.1'; and so on.
std::string compare(const std::string& what, const std::string& got, const std::string& want) {
  return got == want ? "" : what + " is '" + got + "', expected '" + want + "'; ";
}

std::string n(const std::wstring& text) { return win::narrow(text); }

// --- discover

struct DiscoverRow {
  const char* name;
  std::function<std::wstring()> arrange;  // returns the folder expected, empty for an error
  // A version outside the stable channel carries the channel's name, as in "121.0.2277.4 beta".
  std::string expected;                   // version text, or the error text
};

// The table is built before the first row runs, and some expected texts already contain `scratch`,
// so wmain() must have set it. The `arrange` functions run later, one per row. The result is
// always 0; mismatches are counted in `failures`.
int discover() {
  const DiscoverRow rows[] = {
      {"nothing installed", [] { return std::wstring(); },
       std::string(kNoneFound) + "Runtime, Beta, Dev, Canary"},
      {"machine-wide Runtime in the 32-bit view",
       [] { return install(Hive::Machine, kRuntimeId, L"120.0.2210.91"); }, "120.0.2210.91"},
      {"machine-wide keys in the native view do not count",
       [] {
         // The library file is placed too, so the only thing that can keep this runtime from being
         // found is the registry view.
         install(Hive::MachineNativeView, kRuntimeId, L"120.0.2210.91");
         return std::wstring();
       },
       std::string(kNoneFound) + "Runtime, Beta, Dev, Canary"},
      {"machine-wide before the user's",
       [] {
         // The user's version is the newer one, so the expected result shows that the place
         // decides and not the version.
         install(Hive::User, kRuntimeId, L"121.0.2277.1");
         return install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
       },
       "120.0.2210.91"},
      {"the user's alone", [] { return install(Hive::User, kRuntimeId, L"121.0.2277.1"); },
       "121.0.2277.1"},
      {"registered, library missing",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91", nullptr);
         return std::wstring();
       },
       std::string(kNoneFound) + "Runtime, Beta, Dev, Canary"},
      {"85.0.564.44 is skipped for beta",
       [] {
         // This runtime is complete, library included, and fails only on its version, which is
         // below 86.0.616.0. The search is expected to go on to the next channel instead of ending
         // in an error.
         install(Hive::Machine, kRuntimeId, L"85.0.564.44");
         return install(Hive::Machine, kBetaId, L"121.0.2277.4");
       },
       "121.0.2277.4 beta"},
      {"86.0.616.0 is accepted", [] { return install(Hive::Machine, kRuntimeId, L"86.0.616.0"); },
       "86.0.616.0"},
      {"least stable first by variable",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         // Without this variable the installed Runtime would be found first, so finding canary
         // shows that the order was reversed.
         variable(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
         return install(Hive::User, kCanaryId, L"123.0.2320.0");
       },
       "123.0.2320.0 canary"},
      {"least stable first by the older preference variable",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
         return install(Hive::User, kCanaryId, L"123.0.2320.0");
       },
       "123.0.2320.0 canary"},
      {"release channels by variable",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         // The Runtime stays installed but is expected to be left out, since the variable names
         // the channels to search.
         variable(L"WEBVIEW2_RELEASE_CHANNELS", L"1");
         return install(Hive::Machine, kBetaId, L"121.0.2277.4");
       },
       "121.0.2277.4 beta"},
      {"release channels by machine policy for this program",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         install(Hive::Machine, kBetaId, L"121.0.2277.4");
         // The value name must equal the probe's own file name; under another name the program
         // would no longer match its policies.
         policy(HKEY_LOCAL_MACHINE, L"ReleaseChannels", L"loader_probe.exe", L"3");
         return install(Hive::User, kCanaryId, L"123.0.2320.0");
       },
       "123.0.2320.0 canary"},
      {"the variable wins over the policy",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         install(Hive::User, kCanaryId, L"123.0.2320.0");
         // The policy alone would lead to canary, as in the row before, and the variable leads to
         // beta, so the version found tells which of the two was used.
         policy(HKEY_LOCAL_MACHINE, L"ReleaseChannels", L"loader_probe.exe", L"3");
         variable(L"WEBVIEW2_RELEASE_CHANNELS", L"1");
         return install(Hive::Machine, kBetaId, L"121.0.2277.4");
       },
       "121.0.2277.4 beta"},
      {"search kind by the user's policy for every program",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         policy(HKEY_CURRENT_USER, L"ChannelSearchKind", L"*", L"1");
         return install(Hive::User, kCanaryId, L"123.0.2320.0");
       },
       "123.0.2320.0 canary"},
      {"another program's policy does not count",
       [] {
         install(Hive::User, kCanaryId, L"123.0.2320.0");
         // Canary is installed as well, so obeying this policy by mistake would show up as a
         // canary version.
         policy(HKEY_LOCAL_MACHINE, L"ChannelSearchKind", L"other.exe", L"1");
         return install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
       },
       "120.0.2210.91"},
      {"browser executable folder by variable wins over the installed Runtime",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         const std::wstring folder = scratch + L"\\fixed-variable";
         place_library(folder, fake_library);
         variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder);
         return folder;
       },
       "119.0.2151.97"},
      {"browser executable folder by the user's policy",
       [] {
         const std::wstring folder = scratch + L"\\fixed-policy";
         place_library(folder, fake_library);
         policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", L"loader_probe.exe", folder);
         return folder;
       },
       "119.0.2151.97"},
      {"browser executable folder without library",
       [] {
         install(Hive::Machine, kRuntimeId, L"120.0.2210.91");
         // No row creates this folder. The installed Runtime is there to show that the search ends
         // in an error and does not fall back to it.
         variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", scratch + L"\\fixed-empty");
         return std::wstring();
       },
       "the browser executable folder \"" + n(scratch) +
           "\\fixed-empty\" has no EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
      {"browser executable folder whose library has no version",
       [] {
         const std::wstring folder = scratch + L"\\fixed-versionless";
         place_library(folder, other_library);
         variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder);
         return std::wstring();
       },
       "the WebView2 Runtime in \"" + n(scratch) + "\\fixed-versionless\" has no readable version"},
  };
  for (const DiscoverRow& row : rows) {
    // Counted up before `arrange`, because install() reads it to name the folder.
    ++row_number;
    const std::wstring folder = row.arrange();
    const keymoor::Result<win::WebViewRuntime> runtime = win::find_webview_runtime();
    std::string problem;
    // An empty folder marks a row that expects an error, and `expected` then holds the message
    // instead of a version.
    if (folder.empty()) {
      problem = runtime ? "found " + runtime->folder + ", expected none; "
                        : compare("error", runtime.error().message, row.expected);
    } else if (!runtime) {
      problem = "not found: " + runtime.error().message;
    } else {
      problem = compare("version", win::runtime_version_text(*runtime), row.expected) +
                compare("folder", runtime->folder, n(folder)) +
                compare("library", runtime->client_library,
                        n(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    }
    // The runtime check reports what the loader finds.
    const std::optional<std::string> checked = win::available_runtime_version();
    // The check gives no error text, so a row that expects an error compares "none" with "none"
    // here; other rows expect the same version text as above.
    problem += compare("runtime check", checked.value_or("none"), folder.empty() ? "none" : row.expected);
    report(row.name, problem);
    // Comes after both lookups, which read the live registry and environment. The files stay, as
    // later rows use other folders.
    clear();
  }
  return 0;
}

// --- create

struct CreateRow {
  const char* name;
  std::function<void()> arrange;
  // Points into a string that must outlive the table, such as `data` in create(); an empty text
  // asks for no particular folder.
  const wchar_t* requested_folder;
  int runtime_type;                // expected, when the call succeeds
  std::wstring expected_folder;    // what the library receives; empty when the call must fail
  std::string expected_error;
};

// Only compared as addresses: the stand-in library never calls them.
int options_object = 0;
int handler_object = 0;

int create() {
  const std::wstring data = scratch + L"\\data";
  std::wstring exe(MAX_PATH, L'\0');
  // Cuts the buffer to the length that was written, so that the unused nulls do not end up in the
  // path.
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
  // The expected default is the program's name with .exe replaced by .WebView2, in the program's
  // folder. It is spelled out here, so it holds only while the program is called loader_probe.exe.
  const std::wstring beside = exe.substr(0, exe.find_last_of(L'\\')) + L"\\loader_probe.WebView2";
  // The library of the user's Runtime 120.0.2210.91 as row `row` installs it.
  const auto installed_library = [&](int row) {
    // `row` is the position in the table below, counted from 0, and "2-" is Hive::User. The error
    // rows pass 5 and 6, which must be adjusted when a row is inserted before them.
    return scratch + L"\\row" + std::to_wstring(row) + L"\\2-" + kRuntimeId +
           L"\\120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  };
  const CreateRow rows[] = {
      {"fixed-version folder",
       [&] {
         place_library(scratch + L"\\fixed", fake_library);
         // A folder given this way is expected to reach the library as runtime type 1, while the
         // installed runtimes below expect 0.
         variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", scratch + L"\\fixed");
       },
       data.c_str(), 1, data, ""},
      {"installed for the user",
       [&] { install(Hive::User, kRuntimeId, L"120.0.2210.91", fake_library.c_str()); },
       data.c_str(), 0, data, ""},
      {"data folder imposed by variable",
       [&] {
         install(Hive::User, kRuntimeId, L"120.0.2210.91", fake_library.c_str());
         // The row still asks for `data`, so receiving "imposed" shows that the variable overrides
         // the caller's folder.
         variable(L"WEBVIEW2_USER_DATA_FOLDER", scratch + L"\\imposed");
       },
       data.c_str(), 0, scratch + L"\\imposed", ""},
      {"no data folder asked: beside the executable",
       [&] { install(Hive::User, kRuntimeId, L"120.0.2210.91", fake_library.c_str()); }, L"", 0,
       beside, ""},
      {"the library refuses",
       [&] {
         install(Hive::User, kRuntimeId, L"120.0.2210.91", fake_library.c_str());
         // The HRESULT 0x80070005 wraps the Win32 error 5 in its low 16 bits, which is why the
         // expected message ends in "(os error 5)".
         variable(L"FAKE_CLIENT_LIBRARY_RESULT", L"80070005");
       },
       data.c_str(), 0, L"",
       "the WebView2 Runtime could not start a web view environment: <system message> (os error 5)"},
      {"a library without the creation export",
       [&] { install(Hive::User, kRuntimeId, L"120.0.2210.91", other_library.c_str()); },
       data.c_str(), 0, L"",
       "the WebView2 Runtime's " + n(installed_library(5)) +
           " has no CreateWebViewEnvironmentWithOptionsInternal"},
      {"a library that is no program",
       [&] { install(Hive::User, kRuntimeId, L"120.0.2210.91", L""); }, data.c_str(), 0, L"",
       "could not load the WebView2 Runtime's " + n(installed_library(6)) +
           ": <system message> (os error 193)"},
  };
  // The first increment makes this 0, so that row numbers equal the table positions given to
  // installed_library().
  row_number = -1;
  for (const CreateRow& row : rows) {
    ++row_number;
    row.arrange();
    std::string problem;
    const keymoor::Result<win::WebViewRuntime> runtime = win::find_webview_runtime();
    if (!runtime) {
      report(row.name, "no runtime: " + runtime.error().message);
      // Needed before `continue` too, or this row's keys and variables would leak into the next
      // one.
      clear();
      continue;
    }
    const keymoor::Status started = win::create_environment(
        *runtime, win::narrow(row.requested_folder),
        reinterpret_cast<ICoreWebView2EnvironmentOptions*>(&options_object),
        reinterpret_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*>(&handler_object));
    if (row.expected_folder.empty()) {
      std::string text = started ? "success" : started.error().message;
      // The system's wording differs between Windows and Wine: only the code is compared.
      const std::size_t code = text.rfind(" (os error ");
      // Finds the last ": " before the error code and replaces what lies between them:
      // "environment: Access denied. (os error 5)" becomes "environment: <system message> (os
      // error 5)". A message without an error code, such as the one about the missing export, is
      // compared unchanged.
      const std::size_t cut = code == std::string::npos ? code : text.rfind(": ", code);
      if (cut != std::string::npos) text = text.substr(0, cut) + ": <system message>" + text.substr(code);
      problem = compare("outcome", text, row.expected_error);
    } else if (!started) {
      problem = "failed: " + started.error().message;
    } else {
      // The library stays loaded after the call; what it recorded is read from it there.
      HMODULE library = GetModuleHandleW(win::widen(runtime->client_library).c_str());
      // The step through void (*)() avoids the warning some compilers give for a direct cast
      // between unlike function pointer types.
      auto* recorded = library == nullptr ? nullptr
          : reinterpret_cast<RecordedCreationExport*>(reinterpret_cast<void (*)()>(
                GetProcAddress(library, "recorded_creation")));
      if (recorded == nullptr) {
        problem = "the client library is no longer loaded";
      } else {
        const RecordedCreation& call = *recorded();
        // The two objects are compared by address, which shows that the loader hands the caller's
        // pointers through unchanged.
        problem = compare("check running instance", std::to_string(call.check_running_instance), "1") +
                  compare("runtime type", std::to_string(call.runtime_type), std::to_string(row.runtime_type)) +
                  compare("user data folder", n(call.user_data_folder), n(row.expected_folder)) +
                  compare("options", call.environment_options == &options_object ? "same" : "other", "same") +
                  compare("handler", call.handler == &handler_object ? "same" : "other", "same");
      }
    }
    report(row.name, problem);
    clear();
  }
  return 0;
}

}  // namespace

// Exits with 0 when the rows pass, 1 when one fails or the registry is already in use, and 2 for
// wrong arguments.
int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  // Handled before the registry check and clear(), so this mode reports the runtime the machine
  // really has and changes nothing.
  if (mode == L"version") {
    std::printf("version=%s\n", win::available_runtime_version().value_or("none").c_str());
    return 0;
  }
  if ((mode != L"discover" && mode != L"create") || argc != 5) {
    std::fprintf(stderr, "usage: loader_probe.exe discover|create <scratch> <library> <other library>\n");
    return 2;
  }
  scratch = argv[2];
  fake_library = argv[3];
  other_library = argv[4];
  // The whole list is checked before anything is deleted, because clear() would wipe a real
  // installation's keys and policies. The message also prints "failures=1", so that a reader of
  // that line sees a failed run.
  for (const Area& area : kAreas) {
    if (key_exists(area)) {
      std::printf("the registry already holds %s: not running rows over it\nfailures=1\n",
                  n(area.key).c_str());
      return 1;
    }
  }
  // The registry areas are known to be absent by now; this drops the WEBVIEW2_* variables
  // inherited from the caller, which would steer the first row.
  clear();
  if (mode == L"discover") discover(); else create();
  std::printf("failures=%d\n", failures);
  return failures == 0 ? 0 : 1;
}
