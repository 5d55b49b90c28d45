#pragma once

// What the stand-in client library (fake_client_library.cpp) remembers of the last call of its
// creation export, read by loader_probe.exe through the library's recorded_creation export.
struct RecordedCreation {
  int calls;
  int check_running_instance;
  int runtime_type;
  wchar_t user_data_folder[1024];
  const void* environment_options;
  const void* handler;
};

using RecordedCreationExport = const RecordedCreation* __stdcall();
