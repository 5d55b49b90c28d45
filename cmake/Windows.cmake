# Compiler and linker settings of the Windows cross build, shared by every target.
#
# Unicode throughout (the W functions), Windows 10 declarations; functions newer than what the
# program needs at the least are looked up at run time instead.
add_compile_definitions(UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX)
# A static C++ runtime and threads library: no MinGW DLL beside the executable. Every function
# and datum in a section of its own, so that the linker drops what nothing uses of the static
# libraries (the C++ library, RE2, the JSON library's instantiations).
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
add_compile_options(-ffunction-sections -fdata-sections)
# GUI programs: wWinMain entry, subsystem 6.0, the address-space and terminal-server flags
# (0x8160 with ld's defaults), and a 1 MiB stack reserve with 4 KiB committed. "-Wl," would
# split the stack value at its comma, hence -Xlinker (kept whole: CMake drops repeated options).
set(KEYMOOR_WINDOWS_GUI_LINK_OPTIONS
  -municode -mwindows -Wl,--subsystem,windows:6.0
  -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va -Wl,--tsaware
  "SHELL:-Xlinker --stack -Xlinker 1048576,4096")
