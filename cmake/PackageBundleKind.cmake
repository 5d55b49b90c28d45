# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once it has installed and stripped the files to package,
# before it packs them: writes the package's kind into the staged program's bundle marker. Only
# the staged copy changes; stripped, it carries the marker once, as set_bundle_kind.py demands
# (a debug build's program has a second copy in its debug information).
#
# Reads from the CPack configuration (cmake/LinuxPackage.cmake):
#   CPACK_KEYMOOR_PYTHON3          the interpreter
#   CPACK_KEYMOOR_SET_BUNDLE_KIND  tools/set_bundle_kind.py
#   CPACK_KEYMOOR_PROGRAM          the program's path under the packaging prefix

# CPack runs this once per generator, with CPACK_GENERATOR naming the one at work. Archives
# (the source package among them) are no kind of installer the program could name.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(kind deb)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(kind rpm)
else()
  return()
endif()

# The staging folder stands for the file system's root.
set(prefix "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(program "${prefix}/${CPACK_KEYMOOR_PROGRAM}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "the staged program is not at ${program}")
endif()
execute_process(
  COMMAND "${CPACK_KEYMOOR_PYTHON3}" "${CPACK_KEYMOOR_SET_BUNDLE_KIND}" "${program}" "${kind}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write the package kind ${kind} into ${program}")
endif()
message(STATUS "Wrote the package kind ${kind} into ${program}")
