# keymoor_windows_msi(<target>) builds the Windows installer package of the program <target>,
# keymoor-<a.b.c>-x64.msi in the top of the build tree, as part of the default build. The
# version is the project's; the package's shortcut and uninstall entry show the icon that
# keymoor_windows_resources(<target>) made, so call that first, in the same directory.
# packaging/windows/build_msi.sh does the work, on a stripped copy of the program; the package's
# path and that copy's are left in the target's properties KEYMOOR_MSI_FILE and
# KEYMOOR_PACKAGED_PROGRAM for the tests.
#
# Tools, each a cache variable that may be set by hand:
#   KEYMOOR_WIXL     wixl from msitools (Debian package wixl)
#   KEYMOOR_PYTHON   python3, which writes the installer kind into the packaged program

include_guard(GLOBAL)

get_filename_component(KEYMOOR_PACKAGE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(_keymoor_find_package_tools)
  find_program(KEYMOOR_WIXL wixl NO_CMAKE_FIND_ROOT_PATH DOC "wixl from msitools")
  find_program(KEYMOOR_PYTHON python3 NO_CMAKE_FIND_ROOT_PATH DOC "python3 of the build machine")
  foreach(tool KEYMOOR_WIXL KEYMOOR_PYTHON)
    if(NOT ${tool})
      message(FATAL_ERROR "keymoor_windows_msi: ${tool} not found (scripts/install-deps.sh "
                          "installs it)")
    endif()
  endforeach()
endfunction()

function(keymoor_windows_msi target)
  get_target_property(icon "${target}" KEYMOOR_ICON_FILE)
  if(NOT icon)
    message(FATAL_ERROR "keymoor_windows_msi: ${target} has no icon; "
                        "call keymoor_windows_resources(${target}) first")
  endif()
  _keymoor_find_package_tools()

  set(version "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  set(package "${PROJECT_BINARY_DIR}/keymoor-${version}-x64.msi")
  set(packaging "${KEYMOOR_PACKAGE_ROOT}/packaging/windows")
  # Users get the program without its symbol table: half the size.
  set(program "${PROJECT_BINARY_DIR}/package/keymoor.exe")
  add_custom_command(
    OUTPUT "${program}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/package"
    COMMAND "${CMAKE_STRIP}" -o "${program}" "$<TARGET_FILE:${target}>"
    DEPENDS "${target}"
    COMMENT "Stripping keymoor.exe for the package"
    VERBATIM)
  add_custom_command(
    OUTPUT "${package}"
    COMMAND "${CMAKE_COMMAND}" -E env "WIXL=${KEYMOOR_WIXL}" "PYTHON=${KEYMOOR_PYTHON}"
            bash "${packaging}/build_msi.sh" "${program}" "${icon}" "${version}" "${package}"
    DEPENDS "${program}" "${icon}" "${packaging}/build_msi.sh" "${packaging}/keymoor.wxs"
            "${packaging}/install-webview2.ps1" "${KEYMOOR_PACKAGE_ROOT}/tools/set_bundle_kind.py"
    COMMENT "Packing keymoor-${version}-x64.msi"
    VERBATIM)
  add_custom_target("${target}_msi" ALL DEPENDS "${package}")
  set_property(TARGET "${target}" PROPERTY KEYMOOR_MSI_FILE "${package}")
  set_property(TARGET "${target}" PROPERTY KEYMOOR_PACKAGED_PROGRAM "${program}")
endfunction()
