# keymoor_windows_resources(<target>) compiles the Windows executable's resources — the icon
# group made from the padlock artwork, the version record and the application manifest — and
# links them into <target>. For the MinGW cross build only. Call it in the directory that
# defines <target>; the fixed version fields come from that project's version (a.b.c -> a.b.c.0).
# The linker options that the file header needs are the target's own business, not set here.
# The icon file stays available to later packaging steps in the target's property
# KEYMOOR_ICON_FILE.
#
# The icons are the padlock artwork's images made by the build (cmake/DefaultIcon.cmake);
# icoutils packs them into keymoor.ico, which windres puts into the resource object.
#
# Tools, each a cache variable that may be set by hand, beside those of DefaultIcon.cmake:
#   KEYMOOR_ICOTOOL              icotool from icoutils
#   KEYMOOR_WINDRES              windres of the MinGW toolchain: CMAKE_RC_COMPILER when the
#                                toolchain names one, else x86_64-w64-mingw32-windres

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/DefaultIcon.cmake")

get_filename_component(KEYMOOR_RESOURCES_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(_keymoor_find_resource_tools)
  keymoor_find_icon_tools(keymoor_windows_resources)
  find_program(KEYMOOR_ICOTOOL icotool NO_CMAKE_FIND_ROOT_PATH DOC "icotool from icoutils")
  keymoor_require_program(keymoor_windows_resources KEYMOOR_ICOTOOL "icotool not found (icoutils)")
  set(windres_name x86_64-w64-mingw32-windres)
  if(CMAKE_RC_COMPILER)
    set(windres_name "${CMAKE_RC_COMPILER}")
  endif()
  find_program(KEYMOOR_WINDRES "${windres_name}" NO_CMAKE_FIND_ROOT_PATH
               DOC "windres of the MinGW toolchain")
  keymoor_require_program(keymoor_windows_resources KEYMOOR_WINDRES
                          "windres not found (binutils-mingw-w64-x86-64)")
endfunction()

function(keymoor_windows_resources target)
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "keymoor_windows_resources: no target named ${target}")
  endif()
  # The fixed version fields are the project version with a fourth component 0.
  if("${PROJECT_VERSION_PATCH}" STREQUAL "")
    message(FATAL_ERROR "keymoor_windows_resources: the project needs a version a.b.c")
  endif()
  set(major "${PROJECT_VERSION_MAJOR}")
  set(minor "${PROJECT_VERSION_MINOR}")
  set(patch "${PROJECT_VERSION_PATCH}")
  _keymoor_find_resource_tools()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources")
  set(resources "${KEYMOOR_RESOURCES_ROOT}/src/platform/windows/resources")
  keymoor_default_icon_artwork("${dir}" artwork)
  keymoor_default_icon_sizes("${artwork}" "${dir}" "256;128;64;48;32;16" images commands)
  # -r keeps the 256 image a PNG inside the .ico; the others become 32-bit bitmaps with masks.
  list(POP_FRONT images large_image)
  set(icon "${dir}/keymoor.ico")
  add_custom_command(
    OUTPUT "${icon}" "${large_image}" ${images}
    ${commands}
    COMMAND "${KEYMOOR_ICOTOOL}" -c -o "${icon}" -r "${large_image}" -b 32 ${images}
    DEPENDS "${artwork}"
    COMMENT "Making keymoor.ico"
    VERBATIM)

  # The version goes to windres on its command line; this file changes with it, so that the
  # resources are compiled again whatever the generator's view of changed commands.
  set(version_stamp "${dir}/project-version.txt")
  file(CONFIGURE OUTPUT "${version_stamp}" CONTENT "${major}.${minor}.${patch}\n")

  set(object "${dir}/keymoor.rc.o")
  add_custom_command(
    OUTPUT "${object}"
    COMMAND "${KEYMOOR_WINDRES}" -c 65001 -O coff --input-format=rc
            "-DKEYMOOR_VERSION_MAJOR=${major}" "-DKEYMOOR_VERSION_MINOR=${minor}"
            "-DKEYMOOR_VERSION_PATCH=${patch}"
            "-I${dir}" "-I${resources}" -i "${resources}/keymoor.rc" -o "${object}"
    DEPENDS "${resources}/keymoor.rc" "${resources}/keymoor.manifest" "${icon}"
            "${version_stamp}"
    WORKING_DIRECTORY "${dir}"
    COMMENT "Compiling keymoor.rc"
    VERBATIM)
  set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources("${target}" PRIVATE "${object}")
  set_property(TARGET "${target}" PROPERTY KEYMOOR_ICON_FILE "${icon}")
endfunction()
