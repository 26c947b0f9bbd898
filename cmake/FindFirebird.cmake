# Finds the Firebird client library and defines the imported target Firebird::fbclient.
# Debian's firebird-dev ships neither a CMake package nor a pkg-config file for fbclient, so the
# library and its headers are looked up directly. Installed beside qelConfig.cmake, so projects
# linking the installed libraries find the client the same way.
find_path(FBCLIENT_INCLUDE_DIR NAMES firebird/Interface.h)
find_library(FBCLIENT_LIBRARY NAMES fbclient)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Firebird REQUIRED_VARS FBCLIENT_LIBRARY FBCLIENT_INCLUDE_DIR)

if(Firebird_FOUND AND NOT TARGET Firebird::fbclient)
  add_library(Firebird::fbclient UNKNOWN IMPORTED)
  set_target_properties(Firebird::fbclient PROPERTIES
    IMPORTED_LOCATION ${FBCLIENT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${FBCLIENT_INCLUDE_DIR})
endif()
