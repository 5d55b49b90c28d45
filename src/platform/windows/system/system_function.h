#pragma once

#include <windows.h>

namespace keymoor::platform::windows {

// A function of a system library that older Windows versions (or Wine) may lack, found at run
// time so that its absence leaves the program running instead of stopping it at load time.
// `module` is loaded from the system folder when the process has not loaded it yet, and stays
// loaded. Null when the library or the function is missing.
template <class Function>
Function* system_function(const wchar_t* module, const char* name) {
  HMODULE library = GetModuleHandleW(module);
  if (library == nullptr) library = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return nullptr;
  FARPROC found = GetProcAddress(library, name);
  if (found == nullptr) return nullptr;
  // void (*)() converts to and from every function pointer type without a warning.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

}  // namespace keymoor::platform::windows
