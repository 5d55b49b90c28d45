# Build settings checked once at configure time and shared by every target.

foreach(var KEYMOOR_SERVICE_ORIGIN KEYMOOR_APP_IDENTIFIER)
  if("${${var}}" MATCHES "[\"\\\\\n']")
    message(FATAL_ERROR "${var} must not contain quotes, backslashes or line breaks")
  endif()
endforeach()
if(NOT KEYMOOR_SERVICE_ORIGIN MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://([^/:?#]+)(:[0-9]+)?/?$")
  message(FATAL_ERROR "KEYMOOR_SERVICE_ORIGIN must be an origin such as https://host[:port]")
endif()
# The host as the URL parser writes it for web URLs; a unit test holds the two to agreement.
string(TOLOWER "${CMAKE_MATCH_1}" KEYMOOR_APEX_HOST)
if(NOT KEYMOOR_APP_IDENTIFIER MATCHES "^[a-z][a-z0-9-]*\\.[a-z][a-z0-9-]*\\.[a-z][a-z0-9-]*$")
  message(FATAL_ERROR "KEYMOOR_APP_IDENTIFIER must be three lower-case labels joined by '.'")
endif()

# Warnings are errors in the project's own code only; targets opt in with this library.
add_library(keymoor_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(keymoor_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers -Werror)
endif()
# When optimising, GCC 12 reports overlapping copies inside std::string's operator+ (GCC bug
# 105329) and frees of non-heap objects inside std::variant's moves: false positives in the
# standard library's own code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(keymoor_warnings INTERFACE -Wno-restrict -Wno-free-nonheap-object)
endif()
