# Cross-build for 64-bit Windows with Debian's mingw-w64 (scripts/setup --win32).
# Used by the win32 preset; the result runs on Windows and under Wine here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELTO_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: GCC 12's win32 model has no std::thread or std::mutex.
find_program(CMAKE_CXX_COMPILER NAMES ${PELTO_MINGW_TRIPLE}-g++-posix ${PELTO_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${PELTO_MINGW_TRIPLE}-gcc-posix ${PELTO_MINGW_TRIPLE}-gcc)
# For the program icon's resource script.
find_program(CMAKE_RC_COMPILER NAMES ${PELTO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++/libgcc/winpthread DLLs to carry around.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets ctest and gtest discovery run Windows test programs under Wine.
find_program(PELTO_WINE NAMES wine)
if(PELTO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELTO_WINE})
endif()
