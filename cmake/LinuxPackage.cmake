# The Debian package of the Linux program, made by CPack from the install rules
# (cmake/LinuxInstall.cmake): `cmake --build <build folder> --target package` writes
# keymoor_<version>_<architecture>.deb into the build folder.
#
# The packaged files are stripped, and after CPack has staged them it writes the package's kind
# into the staged program's bundle marker (cmake/PackageBundleKind.cmake): the installed
# program's "bundle_type" answers "deb", while the build tree's program and what a plain
# `cmake --install` writes name no kind. Dependencies are the Debian packages of the shared
# libraries the program and its extension link, as dpkg-shlibdeps (dpkg-dev) finds them, and
# the two programs the engine runs its web process's sandbox with, which no library links.

include_guard(GLOBAL)
include(GNUInstallDirs)

# Debian's own interpreter before any other on PATH.
find_program(KEYMOOR_PACKAGE_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED
             DOC "Python 3 for the packaging step")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keymoor)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Brightfen)
set(CPACK_PACKAGE_CONTACT "Brightfen <desktop@brightfen.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for the Keymoor password manager")
# Lines of the long description as Debian wraps them; CPack indents each by one space.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Keymoor Desktop shows the hosted Keymoor zero-knowledge password manager in"
  "a window of its own, with an icon in the tray that shows the window or quits."
  "Links to other sites open in the default browser, mail program or telephony"
  "handler.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without them the program refuses to start (src/platform/linux/web_view/web_sandbox.h).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")

# What the step that marks the program needs; CPack hands every CPACK_ variable to its scripts.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageBundleKind.cmake")
set(CPACK_KEYMOOR_PYTHON3 "${KEYMOOR_PACKAGE_PYTHON3}")
set(CPACK_KEYMOOR_SET_BUNDLE_KIND "${PROJECT_SOURCE_DIR}/tools/set_bundle_kind.py")
set(CPACK_KEYMOOR_PROGRAM "${CMAKE_INSTALL_BINDIR}/keymoor")

# The source package (target package_source) is the checkout without its build folders.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git$" "/[.]git/" "/build/" "__pycache__")

include(CPack)
