# Install rules of the Linux program, in the GNU folders under CMAKE_INSTALL_PREFIX:
#
#   bin/keymoor                                           the program
#   <libdir>/keymoor/web-extensions/libkeymoor_web_extension.so
#                                                         its web-process extension
#   share/applications/<identifier>.desktop               the desktop entry
#   share/icons/hicolor/<N>x<N>/apps/<identifier>.png     the padlock, N = 16, 24, 32, 48, 64,
#                                                         128 and 256
#   share/metainfo/<identifier>.metainfo.xml              the AppStream description
#   share/man/man1/keymoor.1.gz                           the manual page
#   share/doc/keymoor/copyright, changelog.gz             the terms and the history
#
#   keymoor_linux_install(<program> <extension>)
#       adds the rules for the two targets and the files made for the desktop. Call it in the
#       directory that defines the targets.
#
# KEYMOOR_INSTALLED_EXTENSION_FOLDER is the extension's folder relative to the program's, for
# the program to find it from its own place wherever the installation lands.

include_guard(GLOBAL)
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/DefaultIcon.cmake")

get_filename_component(KEYMOOR_LINUX_RESOURCES
                       "${CMAKE_CURRENT_LIST_DIR}/../src/platform/linux/resources" ABSOLUTE)

# A folder of the program's own: the engine loads every module in the folder it is given.
set(KEYMOOR_EXTENSION_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/keymoor/web-extensions")
file(RELATIVE_PATH KEYMOOR_INSTALLED_EXTENSION_FOLDER "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/keymoor/web-extensions")

# The icon theme's sizes of the padlock, made from the artwork at build time.
function(_keymoor_install_icons)
  set(sizes 256 128 64 48 32 24 16)
  keymoor_find_icon_tools(keymoor_linux_install)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/keymoor_icons")
  keymoor_default_icon_artwork("${dir}" artwork)
  keymoor_default_icon_sizes("${artwork}" "${dir}" "${sizes}" images commands)
  add_custom_command(
    OUTPUT ${images}
    ${commands}
    DEPENDS "${artwork}"
    COMMENT "Making the padlock's icon sizes"
    VERBATIM)
  add_custom_target(keymoor_icons ALL DEPENDS ${images})
  foreach(size image IN ZIP_LISTS sizes images)
    install(FILES "${image}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${KEYMOOR_APP_IDENTIFIER}.png")
  endforeach()
endfunction()

# The desktop entry and the AppStream description, both named after the application identifier
# as the desktop looks them up.
function(_keymoor_install_desktop_files program)
  get_target_property(program_name "${program}" OUTPUT_NAME)
  if(NOT program_name)
    set(program_name "${program}")
  endif()
  # GTK names the window's class after the program's file name with its first letter in upper
  # case; the desktop matches running windows to the entry by it.
  string(SUBSTRING "${program_name}" 0 1 initial)
  string(SUBSTRING "${program_name}" 1 -1 rest)
  string(TOUPPER "${initial}" initial)
  set(KEYMOOR_WINDOW_CLASS "${initial}${rest}")
  set(KEYMOOR_PROGRAM_NAME "${program_name}")

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/keymoor_desktop")
  configure_file("${KEYMOOR_LINUX_RESOURCES}/keymoor.desktop.in"
                 "${dir}/${KEYMOOR_APP_IDENTIFIER}.desktop" @ONLY)
  configure_file("${KEYMOOR_LINUX_RESOURCES}/keymoor.metainfo.xml.in"
                 "${dir}/${KEYMOOR_APP_IDENTIFIER}.metainfo.xml" @ONLY)
  install(FILES "${dir}/${KEYMOOR_APP_IDENTIFIER}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${dir}/${KEYMOOR_APP_IDENTIFIER}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endfunction()

# The manual page and the package's documents, the compressed ones as Debian compresses them:
# at the highest level and without the file's name or time, so that two builds agree.
function(_keymoor_install_documents)
  set(sources "${PROJECT_SOURCE_DIR}/packaging/linux")
  find_program(KEYMOOR_GZIP gzip REQUIRED)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/keymoor_documents")
  configure_file("${sources}/keymoor.1.in" "${dir}/keymoor.1" @ONLY)
  configure_file("${sources}/changelog" "${dir}/changelog" COPYONLY)
  set(compressed)
  foreach(file IN ITEMS keymoor.1 changelog)
    add_custom_command(
      OUTPUT "${dir}/${file}.gz"
      COMMAND "${KEYMOOR_GZIP}" -9 -n -c "${dir}/${file}" > "${dir}/${file}.gz"
      DEPENDS "${dir}/${file}"
      COMMENT "Compressing ${file}"
      VERBATIM)
    list(APPEND compressed "${dir}/${file}.gz")
  endforeach()
  add_custom_target(keymoor_documents ALL DEPENDS ${compressed})
  install(FILES "${dir}/keymoor.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${sources}/copyright" "${dir}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/keymoor")
endfunction()

function(keymoor_linux_install program extension)
  foreach(target IN ITEMS "${program}" "${extension}")
    if(NOT TARGET "${target}")
      message(FATAL_ERROR "keymoor_linux_install: no target named ${target}")
    endif()
  endforeach()
  install(TARGETS "${program}" RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  # A module that is loaded, never run: not executable, as Debian wants shared objects.
  install(TARGETS "${extension}" LIBRARY DESTINATION "${KEYMOOR_EXTENSION_INSTALL_DIR}"
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  _keymoor_install_icons()
  _keymoor_install_desktop_files("${program}")
  _keymoor_install_documents()
endfunction()
