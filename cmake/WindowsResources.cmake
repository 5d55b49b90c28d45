# keymoor_windows_resources(<target>) compiles the Windows executable's resources — the icon
# group made from the padlock artwork, the version record and the application manifest — and
# links them into <target>. For the MinGW cross build only. Call it in the directory that
# defines <target>; the fixed version fields come from that project's version (a.b.c -> a.b.c.0).
# The linker options that the file header needs are the target's own business, not set here.
# The icon file stays available to later packaging steps in the target's property
# KEYMOOR_ICON_FILE.
#
# The icons are made by the build from src/app/default_icon.cpp, never kept as files: a host
# program writes the artwork as a PNG image, ImageMagick makes the smaller sizes and icoutils
# packs them into keymoor.ico, which windres puts into the resource object.
#
# Tools, each a cache variable that may be set by hand:
#   KEYMOOR_HOST_CXX             a C++23 compiler for the build machine (c++ or g++)
#   KEYMOOR_IMAGEMAGICK_CONVERT  ImageMagick 6's convert; /usr/bin only, as /usr/local/bin may
#                                hold something else of that name
#   KEYMOOR_ICOTOOL              icotool from icoutils
#   KEYMOOR_WINDRES              windres of the MinGW toolchain: CMAKE_RC_COMPILER when the
#                                toolchain names one, else x86_64-w64-mingw32-windres

include_guard(GLOBAL)

get_filename_component(KEYMOOR_RESOURCES_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(_keymoor_require_program variable)
  if(NOT ${variable})
    message(FATAL_ERROR "keymoor_windows_resources: ${ARGN} (set ${variable})")
  endif()
endfunction()

function(_keymoor_find_resource_tools)
  # The host compiler, not the cross compiler: the program it builds runs during the build.
  find_program(KEYMOOR_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH
               DOC "C++23 compiler for programs that run during the build")
  _keymoor_require_program(KEYMOOR_HOST_CXX "no host C++ compiler (c++ or g++) found")
  if(KEYMOOR_HOST_CXX MATCHES "mingw")
    message(FATAL_ERROR "keymoor_windows_resources: KEYMOOR_HOST_CXX is a cross compiler "
                        "(${KEYMOOR_HOST_CXX}); it must build programs for this machine")
  endif()
  find_program(KEYMOOR_IMAGEMAGICK_CONVERT convert PATHS /usr/bin
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
               DOC "ImageMagick's convert")
  _keymoor_require_program(KEYMOOR_IMAGEMAGICK_CONVERT "/usr/bin/convert not found (imagemagick)")
  find_program(KEYMOOR_ICOTOOL icotool NO_CMAKE_FIND_ROOT_PATH DOC "icotool from icoutils")
  _keymoor_require_program(KEYMOOR_ICOTOOL "icotool not found (icoutils)")
  set(windres_name x86_64-w64-mingw32-windres)
  if(CMAKE_RC_COMPILER)
    set(windres_name "${CMAKE_RC_COMPILER}")
  endif()
  find_program(KEYMOOR_WINDRES "${windres_name}" NO_CMAKE_FIND_ROOT_PATH
               DOC "windres of the MinGW toolchain")
  _keymoor_require_program(KEYMOOR_WINDRES "windres not found (binutils-mingw-w64-x86-64)")
endfunction()

# Compiles and links the host program that writes the default icon; <out> receives its path.
# Each source is compiled on its own with a dependency file, so that a change to any header
# the artwork includes rebuilds the program as well.
function(_keymoor_default_icon_writer dir out)
  set(root "${KEYMOOR_RESOURCES_ROOT}")
  set(sources
    "${root}/src/app/default_icon.cpp"
    "${root}/tools/icon/png_image.cpp"
    "${root}/tools/icon/write_default_icon.cpp")
  set(objects "")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    set(object "${dir}/${name}.o")
    add_custom_command(
      OUTPUT "${object}"
      COMMAND "${KEYMOOR_HOST_CXX}" -std=c++23 "-I${root}/src" "-I${root}/tools/icon"
              -MD -MF "${object}.d" -MT "${object}" -c "${source}" -o "${object}"
      DEPENDS "${source}"
      DEPFILE "${object}.d"
      COMMENT "Compiling ${name}.cpp for the build machine"
      VERBATIM)
    list(APPEND objects "${object}")
  endforeach()
  set(program "${dir}/write_default_icon")
  add_custom_command(
    OUTPUT "${program}"
    COMMAND "${KEYMOOR_HOST_CXX}" ${objects} -o "${program}"
    DEPENDS ${objects}
    COMMENT "Linking write_default_icon for the build machine"
    VERBATIM)
  set(${out} "${program}" PARENT_SCOPE)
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
  file(MAKE_DIRECTORY "${dir}")
  _keymoor_default_icon_writer("${dir}" writer)

  set(artwork "${dir}/default-icon.png")
  add_custom_command(
    OUTPUT "${artwork}"
    COMMAND "${writer}" "${artwork}"
    DEPENDS "${writer}"
    COMMENT "Writing the padlock artwork"
    VERBATIM)

  # Without the PNG32: prefix ImageMagick writes 16 bits per channel; icons want 8-bit RGBA.
  # Date chunks would make every build's icons differ. The 256 image keeps its pixels exactly
  # and is only recompressed; the others are resampled from it.
  set(png_options -define png:exclude-chunks=date,time)
  set(sizes 256 128 64 48 32 16)
  set(images "")
  set(commands "")
  foreach(size IN LISTS sizes)
    set(image "${dir}/icon-${size}.png")
    list(APPEND images "${image}")
    if(size EQUAL 256)
      list(APPEND commands COMMAND "${KEYMOOR_IMAGEMAGICK_CONVERT}" "${artwork}"
                                   ${png_options} "PNG32:${image}")
    else()
      list(APPEND commands COMMAND "${KEYMOOR_IMAGEMAGICK_CONVERT}" "${dir}/icon-256.png"
                                   -filter Lanczos -resize "${size}x${size}"
                                   ${png_options} "PNG32:${image}")
    endif()
  endforeach()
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
