# The padlock artwork as PNG images made by the build, for the icons that each back end ships
# (the Windows executable's icon group, the Linux desktop's icon theme). The artwork is drawn
# once, in src/app/default_icon.cpp, and never kept as image files: a host program writes it as
# a 256 x 256 PNG image and ImageMagick makes the smaller sizes from that.
#
#   keymoor_find_icon_tools(<caller>)
#       finds the tools below; a missing one stops the configuration with a message that names
#       <caller>.
#   keymoor_default_icon_artwork(<dir> <out-var>)
#       adds the commands that build the host program in <dir> and write <dir>/default-icon.png
#       with it; <out-var> receives the image's path.
#   keymoor_default_icon_sizes(<artwork> <dir> <sizes> <images-var> <commands-var>)
#       the COMMAND lines, for the caller's own add_custom_command, that make <dir>/icon-<N>.png
#       for each size N of <sizes> (256 first), and the list of those images.
#
# Tools, each a cache variable that may be set by hand:
#   KEYMOOR_HOST_CXX             a C++23 compiler for the build machine (c++ or g++)
#   KEYMOOR_IMAGEMAGICK_CONVERT  ImageMagick 6's convert; /usr/bin only, as /usr/local/bin may
#                                hold something else of that name

include_guard(GLOBAL)

get_filename_component(KEYMOOR_ICON_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(keymoor_require_program caller variable)
  if(NOT ${variable})
    message(FATAL_ERROR "${caller}: ${ARGN} (set ${variable})")
  endif()
endfunction()

function(keymoor_find_icon_tools caller)
  # The host compiler, not a cross compiler: the program it builds runs during the build.
  find_program(KEYMOOR_HOST_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH
               DOC "C++23 compiler for programs that run during the build")
  keymoor_require_program("${caller}" KEYMOOR_HOST_CXX "no host C++ compiler (c++ or g++) found")
  if(KEYMOOR_HOST_CXX MATCHES "mingw")
    message(FATAL_ERROR "${caller}: KEYMOOR_HOST_CXX is a cross compiler "
                        "(${KEYMOOR_HOST_CXX}); it must build programs for this machine")
  endif()
  find_program(KEYMOOR_IMAGEMAGICK_CONVERT convert PATHS /usr/bin
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
               DOC "ImageMagick's convert")
  keymoor_require_program("${caller}" KEYMOOR_IMAGEMAGICK_CONVERT
                          "/usr/bin/convert not found (imagemagick)")
endfunction()

# Compiles and links the host program that writes the default icon; <out> receives its path.
# Each source is compiled on its own with a dependency file, so that a change to any header
# the artwork includes rebuilds the program as well.
function(_keymoor_default_icon_writer dir out)
  set(root "${KEYMOOR_ICON_SOURCE_ROOT}")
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

function(keymoor_default_icon_artwork dir out)
  file(MAKE_DIRECTORY "${dir}")
  _keymoor_default_icon_writer("${dir}" writer)
  set(artwork "${dir}/default-icon.png")
  add_custom_command(
    OUTPUT "${artwork}"
    COMMAND "${writer}" "${artwork}"
    DEPENDS "${writer}"
    COMMENT "Writing the padlock artwork"
    VERBATIM)
  set(${out} "${artwork}" PARENT_SCOPE)
endfunction()

function(keymoor_default_icon_sizes artwork dir sizes images_var commands_var)
  list(GET sizes 0 first)
  if(NOT first EQUAL 256)
    message(FATAL_ERROR "keymoor_default_icon_sizes: the sizes must begin with 256 (${sizes})")
  endif()
  # Without the PNG32: prefix ImageMagick writes 16 bits per channel; icons want 8-bit RGBA.
  # Date chunks would make every build's icons differ. The 256 image keeps its pixels exactly
  # and is only recompressed; the others are resampled from it.
  set(png_options -define png:exclude-chunks=date,time)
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
  set(${images_var} "${images}" PARENT_SCOPE)
  set(${commands_var} "${commands}" PARENT_SCOPE)
endfunction()
