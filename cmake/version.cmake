# The version in one place: project(VERSION) in the top CMakeLists.txt. The
# program's texts, the Windows version resource and every package take it
# from here.
#   PELTO_VERSION_RESOURCE  "1.00": major, then the minor as two digits, as
#                           the version resource and the installers show it
string(LENGTH "${PROJECT_VERSION_MINOR}" minor_digits)
if(minor_digits EQUAL 1)
  set(PELTO_VERSION_RESOURCE "${PROJECT_VERSION_MAJOR}.0${PROJECT_VERSION_MINOR}")
else()
  set(PELTO_VERSION_RESOURCE "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/pelto_version.h @ONLY)
add_library(pelto_version INTERFACE)
target_include_directories(pelto_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The day the version above is released; the metainfo, the manual page and
# the Debian changelog carry it. Change it with the version.
set(PELTO_RELEASE_DATE 2026-12-18)
