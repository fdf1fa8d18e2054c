# Cross build for Windows (i686) with mingw-w64, POSIX thread model
# (std::thread and std::mutex need it with this toolchain).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
