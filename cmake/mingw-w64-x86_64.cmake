# Cross build for Windows (x86_64) with mingw-w64, POSIX thread model
# (std::thread and std::mutex need it with this toolchain).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
