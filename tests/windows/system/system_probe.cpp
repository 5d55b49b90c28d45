// Drives the Windows shell's window-less system services for system_test.sh and prints what it
// saw as key=value lines on standard output, one mode per run:
//
//   system_probe.exe folders
//   system_probe.exe random
//   system_probe.exe thread
//   system_probe.exe rules
//   system_probe.exe canonical <path>...
//   system_probe.exe open <url> <existing folder> <argv_probe.exe> <argument file>
//
// A failed call prints "error:<os error code>" (or the text when it carries no code), so the
// test can assert codes without depending on the system's wording.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "platform/windows/system/canonical_path.h"
#include "platform/windows/system/launch_error.h"
#include "platform/windows/system/system.h"
#include "platform/windows/system/text.h"

namespace {

namespace win = keymoor::platform::windows;
using keymoor::Error;
using keymoor::platform::KnownFolder;

void print(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

std::string error_code(const Error& error) {
  const std::string marker = "(os error ";
  const std::size_t at = error.message.rfind(marker);
  if (at == std::string::npos) return "error:" + error.message;
  const std::size_t start = at + marker.size();
  return "error:" + error.message.substr(start, error.message.find(')', start) - start);
}

template <class T>
std::string outcome(const keymoor::Result<T>& result) {
  return result ? "ok" : error_code(result.error());
}

bool is_existing_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win::widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_absolute(const std::string& path) {
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && path[2] == '\\';
  return drive || path.starts_with("\\\\");
}

// An existing absolute folder that does not end in a separator unless it is a root.
std::string folder_verdict(const keymoor::Result<std::string>& folder) {
  if (!folder) return error_code(folder.error());
  const bool root = folder->size() == 3 && folder->ends_with(":\\");
  if (!is_absolute(*folder)) return "not-absolute";
  if (!root && folder->ends_with("\\")) return "trailing-separator";
  return is_existing_folder(*folder) ? "ok" : "missing";
}

int folders() {
  struct Row {
    const char* name;
    KnownFolder folder;
  };
  const Row rows[] = {
      {"Audio", KnownFolder::Audio},         {"Cache", KnownFolder::Cache},
      {"Config", KnownFolder::Config},       {"Data", KnownFolder::Data},
      {"LocalData", KnownFolder::LocalData}, {"Desktop", KnownFolder::Desktop},
      {"Document", KnownFolder::Document},   {"Download", KnownFolder::Download},
      {"Font", KnownFolder::Font},           {"Home", KnownFolder::Home},
      {"Picture", KnownFolder::Picture},     {"Public", KnownFolder::Public},
      {"Runtime", KnownFolder::Runtime},     {"Template", KnownFolder::Template},
      {"Video", KnownFolder::Video},
  };
  for (const Row& row : rows) {
    const keymoor::Result<std::string> path = win::known_folder(row.folder);
    print(std::string("folder.") + row.name, folder_verdict(path));
    if (path) print(std::string("folder.") + row.name + ".path", *path);
  }
  const keymoor::Result<std::string> executable = win::executable_path();
  print("executable", executable ? *executable : error_code(executable.error()));
  const keymoor::Result<std::string> temp = win::temp_folder();
  print("temp", folder_verdict(temp));
  if (temp) print("temp.path", *temp);
  const keymoor::Result<std::string> current = win::current_folder();
  print("current", folder_verdict(current));
  if (current) print("current.path", *current);
  return 0;
}

// The stand-in ProcessPrng's pattern.
bool is_stand_in_pattern(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(i * 7 + 3)) return false;
  }
  return true;
}

// About one byte in 256 is zero in random bytes; far more zeros means part of the buffer was
// never written.
bool looks_filled(std::span<const std::uint8_t> bytes) {
  const auto zeros = std::count(bytes.begin(), bytes.end(), std::uint8_t{0});
  return static_cast<std::size_t>(zeros) < bytes.size() / 128 + 4;
}

int random() {
  std::vector<std::uint8_t> first(64, 0);
  std::vector<std::uint8_t> second(64, 0);
  const keymoor::Status drawn_first = win::random_bytes(first);
  const keymoor::Status drawn_second = win::random_bytes(second);
  if (!drawn_first || !drawn_second) {
    print("random.small", error_code(!drawn_first ? drawn_first.error() : drawn_second.error()));
  } else {
    const bool zero = std::ranges::all_of(first, [](std::uint8_t b) { return b == 0; });
    print("random.small", first != second && !zero ? "ok" : "same-or-zero");
  }
  print("random.pattern", is_stand_in_pattern(first) ? "1" : "0");

  // Larger than a mebibyte and not a multiple of anything a generator might fill in blocks.
  std::vector<std::uint8_t> large((3u << 20) + 17, 0);
  const keymoor::Status drawn_large = win::random_bytes(large);
  const std::span<const std::uint8_t> tail(large.end() - 65536, large.end());
  if (!drawn_large) {
    print("random.large", error_code(drawn_large.error()));
  } else if (is_stand_in_pattern(large)) {
    print("random.large", "ok");
  } else {
    print("random.large", looks_filled(large) && looks_filled(tail) ? "ok" : "not-filled");
  }
  print("random.empty", outcome(win::random_bytes({})));
  return 0;
}

int thread() {
  const DWORD main_thread = GetCurrentThreadId();
  bool ran = false;
  bool other = false;
  ULONG_PTR stack_bytes = 0;
  bool done = false;
  const keymoor::Status run = keymoor::platform::run_on_thread_with_stack(8u << 20, [&] {
    ran = true;
    other = GetCurrentThreadId() != main_thread;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    stack_bytes = high - low;
    // Far more than the default 1 or 2 MiB stack holds: a thread without the requested
    // stack ends the process here.
    volatile std::uint8_t deep[6u << 20];
    for (std::size_t i = 0; i < sizeof deep; i += 4096) deep[i] = static_cast<std::uint8_t>(i);
    deep[sizeof deep - 1] = 1;
    // Gives a caller that did not wait the time to see `done` still false.
    Sleep(200);
    done = deep[sizeof deep - 1] == 1;
  });
  print("thread.run", outcome(run));
  print("thread.ran", ran ? "1" : "0");
  print("thread.other", other ? "1" : "0");
  print("thread.stack_bytes", std::to_string(stack_bytes));
  print("thread.waited", done ? "1" : "0");

  // No system reserves four exbibytes of address space for a stack.
  bool huge_ran = false;
  const keymoor::Status huge = keymoor::platform::run_on_thread_with_stack(
      std::size_t{1} << 62, [&huge_ran] { huge_ran = true; });
  print("thread.huge", outcome(huge));
  print("thread.huge_ran", huge_ran ? "1" : "0");
  return 0;
}

int rules() {
  int failures = 0;
  auto check = [&failures](const std::string& what, bool good) {
    if (good) return;
    ++failures;
    print("rules.fail", what);
  };
  struct Spelling {
    const wchar_t* verbatim;
    const wchar_t* plain;
  };
  const std::wstring long_name(300, L'a');
  const std::wstring near_limit(MAX_PATH - 1 - 3, L'b');  // "C:\" + this: 259 characters
  const std::wstring at_limit = near_limit + L"b";
  const Spelling spellings[] = {
      {L"\\\\?\\C:\\Users\\me", L"C:\\Users\\me"},
      {L"\\\\?\\c:\\", L"c:\\"},
      {L"\\\\?\\UNC\\server\\share\\dir", L"\\\\server\\share\\dir"},
      {L"\\\\?\\UNC\\server\\share", L"\\\\server\\share"},
      {L"C:\\plain\\already", L"C:\\plain\\already"},
      {L"\\\\server\\share", L"\\\\server\\share"},
      // Kept: the plain spelling would mean something else or nothing.
      {L"\\\\?\\C:", L"\\\\?\\C:"},
      {L"\\\\?\\UNC\\server", L"\\\\?\\UNC\\server"},
      {L"\\\\?\\UNC\\server\\", L"\\\\?\\UNC\\server\\"},
      {L"\\\\?\\C:\\dir\\nul", L"\\\\?\\C:\\dir\\nul"},
      {L"\\\\?\\C:\\dir\\COM1.txt", L"\\\\?\\C:\\dir\\COM1.txt"},
      {L"\\\\?\\C:\\dir\\lpt\u00b2", L"\\\\?\\C:\\dir\\lpt\u00b2"},
      {L"\\\\?\\C:\\dir\\con .log", L"\\\\?\\C:\\dir\\con .log"},
      {L"\\\\?\\C:\\dir\\trailing.", L"\\\\?\\C:\\dir\\trailing."},
      {L"\\\\?\\C:\\dir\\trailing ", L"\\\\?\\C:\\dir\\trailing "},
      {L"\\\\?\\C:\\dir\\..\\x", L"\\\\?\\C:\\dir\\..\\x"},
      {L"\\\\?\\C:\\dir\\.\\x", L"\\\\?\\C:\\dir\\.\\x"},
      {L"\\\\?\\C:\\dir\\\\x", L"\\\\?\\C:\\dir\\\\x"},
      {L"\\\\?\\C:\\a/b", L"\\\\?\\C:\\a/b"},
      {L"\\\\?\\C:\\a?b", L"\\\\?\\C:\\a?b"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x"},
      {L"\\\\?\\1:\\x", L"\\\\?\\1:\\x"},
      // Near names that are no devices.
      {L"\\\\?\\C:\\dir\\console", L"C:\\dir\\console"},
      {L"\\\\?\\C:\\dir\\COM10", L"C:\\dir\\COM10"},
      {L"\\\\?\\C:\\dir\\com0", L"C:\\dir\\com0"},
  };
  for (const Spelling& s : spellings) {
    check("without_verbatim_prefix " + win::narrow(s.verbatim),
          win::without_verbatim_prefix(s.verbatim) == s.plain);
  }
  check("without_verbatim_prefix long",
        win::without_verbatim_prefix(L"\\\\?\\C:\\" + long_name) == L"\\\\?\\C:\\" + long_name);
  check("without_verbatim_prefix 259",
        win::without_verbatim_prefix(L"\\\\?\\C:\\" + near_limit) == L"C:\\" + near_limit);
  check("without_verbatim_prefix 260",
        win::without_verbatim_prefix(L"\\\\?\\C:\\" + at_limit) == L"\\\\?\\C:\\" + at_limit);

  struct Launch {
    std::intptr_t inst_app;
    std::uint32_t code;
  };
  const Launch launches[] = {
      {0, ERROR_NOT_ENOUGH_MEMORY},
      {SE_ERR_OOM, ERROR_NOT_ENOUGH_MEMORY},
      {SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {ERROR_BAD_FORMAT, ERROR_BAD_FORMAT},
      {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
      {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
      {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {SE_ERR_DDETIMEOUT, ERROR_DDE_FAIL},
      {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
      {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
      {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
      {1, ERROR_GEN_FAILURE},
  };
  for (const Launch& l : launches) {
    check("launch_error_code " + std::to_string(l.inst_app),
          win::launch_error_code(l.inst_app) == l.code);
  }
  print("rules.failures", std::to_string(failures));
  return 0;
}

std::string read_file(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Arguments of the program started by open_with, as argv_probe wrote them.
void launch_named_program(const std::string& argv_probe, const std::string& argument_file) {
  // Spaces, quotes, runs of backslashes before a quote and at the end, characters that mean
  // something to a command interpreter, and text beyond ASCII.
  const std::string text =
      "C:\\dir with space\\say \"hi\" \\\"x\\\" & | %PATH% ^ <> é 日本 tail\\\\";
  const std::wstring wide_file = win::widen(argument_file);
  DeleteFileW(wide_file.c_str());
  print("env.set", outcome(win::set_environment("KEYMOOR_ARGV_FILE", argument_file)));
  print("open_with", outcome(win::open_with(text, argv_probe)));
  // The launch does not wait for the program: wait for its file.
  for (int i = 0; i < 200 && GetFileAttributesW(wide_file.c_str()) == INVALID_FILE_ATTRIBUTES;
       ++i) {
    Sleep(50);
  }
  const std::string written = read_file(wide_file);
  std::vector<std::string> lines;
  std::istringstream stream(written);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  print("open_with.arguments", std::to_string(lines.size()));
  print("open_with.exact", lines.size() == 1 && lines[0] == text ? "1" : "0");
  if (lines.size() == 1 && lines[0] != text) print("open_with.received", lines[0]);
}

void environment_rules() {
  struct Row {
    const char* key;
    std::string name;
    std::string value;
  };
  const Row rejected[] = {
      {"env.empty_name", "", "x"},
      {"env.equals_in_name", "A=B", "x"},
      {"env.nul_in_name", std::string("A\0B", 3), "x"},
      {"env.nul_in_value", "KEYMOOR_PROBE", std::string("x\0y", 3)},
  };
  for (const Row& row : rejected) {
    print(row.key, win::set_environment(row.name, row.value) ? "accepted" : "rejected");
  }
  const keymoor::Status set = win::set_environment("KEYMOOR_PROBE", "wert é");
  wchar_t value[64] = {};
  GetEnvironmentVariableW(L"KEYMOOR_PROBE", value, 64);
  print("env.readback", set && win::narrow(value) == "wert é" ? "1" : "0");
}

// The file-manager window that open_default opened on `folder`, which carries the folder's
// name as its title: waits for it, then closes it so that it does not outlive the test.
bool close_folder_window(const std::string& folder) {
  const std::wstring title = win::widen(folder.substr(folder.find_last_of('\\') + 1));
  bool seen = false;
  for (int i = 0; i < 100; ++i) {
    const HWND window = FindWindowW(nullptr, title.c_str());
    if (window != nullptr) {
      seen = true;
      PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (seen) {
      break;
    }
    Sleep(50);
  }
  return seen;
}

int open(const std::string& url, const std::string& folder, const std::string& argv_probe,
         const std::string& argument_file) {
  print("open.url", outcome(win::open_default(url)));
  print("open.missing_dir", outcome(win::open_default("C:\\no\\such\\dir\\missing.txt")));
  print("open.missing_file", outcome(win::open_default("C:\\windows\\missing-file.txt")));
  print("open.nul", outcome(win::open_default(std::string("C:\\windows\0x", 12))));
  // A launch from a thread of its own, as the page's open command launches from a worker: COM
  // is there, apartment-threaded, when ShellExecuteExW runs (asking again answers S_FALSE).
  std::string worker_com;
  std::thread([&worker_com] {
    (void)win::open_default("C:\\windows\\missing-file.txt");
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    worker_com = again == S_FALSE ? "apartment" : again == RPC_E_CHANGED_MODE ? "other" : "none";
    if (SUCCEEDED(again)) CoUninitialize();
  }).join();
  print("open.worker_com", worker_com);
  print("open.folder", outcome(win::open_default(folder)));
  print("open.folder_window", close_folder_window(folder) ? "1" : "0");
  // From the folder's parent, an address whose text, read as a path, leads to the folder.
  const std::size_t last = folder.find_last_of('\\');
  const std::string name = folder.substr(last + 1);
  SetCurrentDirectoryW(win::widen(folder.substr(0, last)).c_str());
  print("open.address_over_folder",
        outcome(win::open_default("https://dirtrap.example/../../" + name)));
  print("open.address_over_folder_window", close_folder_window(folder) ? "1" : "0");
  print("open.relative", outcome(win::open_default(name)));
  print("open_with.relative", outcome(win::open_with(name, argv_probe)));
  print("open_with.missing_program",
        outcome(win::open_with("https://x.example/", "C:\\no\\such\\dir\\program.exe")));
  environment_rules();
  launch_named_program(argv_probe, argument_file);
  return 0;
}

// Each path as canonical_path spells it.
int canonical(std::span<const std::string> paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const keymoor::Result<std::wstring> path = win::canonical_path(win::widen(paths[i]));
    print("canonical." + std::to_string(i), path ? win::narrow(*path) : error_code(path.error()));
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(win::narrow(argv[i]));
  if (args.size() == 1 && args[0] == "folders") return folders();
  if (args.size() == 1 && args[0] == "random") return random();
  if (args.size() == 1 && args[0] == "thread") return thread();
  if (args.size() == 1 && args[0] == "rules") return rules();
  if (args.size() > 1 && args[0] == "canonical") return canonical(std::span(args).subspan(1));
  if (args.size() == 5 && args[0] == "open") return open(args[1], args[2], args[3], args[4]);
  std::fprintf(stderr, "usage: system_probe.exe folders|random|thread|rules|canonical|open ...\n");
  return 2;
}
