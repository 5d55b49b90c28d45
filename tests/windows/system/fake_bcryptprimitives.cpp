// Stands in for the system's bcryptprimitives.dll in the system test: a ProcessPrng that fills
// a pattern the probe recognises, so the test can tell which generator the shell used.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  for (SIZE_T i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 7 + 3);
  return TRUE;
}
