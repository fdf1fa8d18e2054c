# Precompiled headers for the headers that cost most to parse, included once
# everything is defined: GoogleTest in every GoogleTest program (one header
# compiled once, shared by all of them, whose flags match: executables without
# Qt or the Win32 windows' definitions), Qt in the windows' library (and the
# windows' tests, which reuse it), nlohmann-json in the HTTP interface. GCC
# builds, for Linux and the mingw-w64 ones for Windows (a cold x86-64 test
# build took 96 s instead of 110 s on 12 cores). A build with ccache needs
# CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,
# include_file_ctime (scripts/test.sh sets it).
option(KELUNORD_PCH "Precompile the heavy headers (GoogleTest, Qt, nlohmann-json)" ON)
if(NOT KELUNORD_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  return()
endif()

set(kelunord_std_headers <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional>
                         <string> <string_view> <thread> <vector>)

# Whether TARGET reaches a library matching PATTERN through what it links.
function(kelunord_links target pattern result)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "${pattern}")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${t} TYPE)
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND libs ${own})
      endif()
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      list(APPEND todo ${lib})
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(kelunord_pch_walk dir gtest_pch)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT libs OR target STREQUAL gtest_pch)
      continue()
    endif()
    kelunord_links(${target} "^Qt6::" qt)
    # (The Win32 windows' definitions, NOMINMAX and the like, would make the
    # shared header unusable there.)
    kelunord_links(${target} "^kelunord_winui$" winui)
    if(qt AND TARGET kelunord_ui)
      target_precompile_headers(${target} REUSE_FROM kelunord_ui)
    elseif(NOT qt AND NOT winui AND gtest_pch AND (libs MATCHES "GTest::"))
      target_precompile_headers(${target} REUSE_FROM ${gtest_pch})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelunord_pch_walk(${subdir} "${gtest_pch}")
  endforeach()
endfunction()

if(TARGET kelunord_ui)
  target_precompile_headers(kelunord_ui PRIVATE ${kelunord_std_headers}
    <QApplication> <QDialog> <QIcon> <QLabel> <QMainWindow> <QMenu> <QMessageBox> <QObject> <QPixmap>
    <QPushButton> <QString> <QSystemTrayIcon> <QTimer> <QWidget>)
endif()
target_precompile_headers(kelunord_http PRIVATE ${kelunord_std_headers} <nlohmann/json.hpp>)
# Sources with definitions of their own (the Windows sockets' version) parse
# their headers themselves.
get_target_property(http_sources kelunord_http SOURCES)
get_target_property(http_dir kelunord_http SOURCE_DIR)
foreach(source IN LISTS http_sources)
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${http_dir})
  get_source_file_property(defs ${source} TARGET_DIRECTORY kelunord_http COMPILE_DEFINITIONS)
  if(defs)
    set_source_files_properties(${source} TARGET_DIRECTORY kelunord_http PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endforeach()

# GCC 12, optimising, warns of string copies inside the standard headers
# (-Wstringop-overflow, -Warray-bounds: false alarms of that release) when
# they come from a precompiled header: read as text they are system headers,
# whose warnings are dropped; loaded from a precompiled one they are not (seen
# in the mingw-w64 i686 build, -O3, in the test programs). There the test
# programs read GoogleTest as text, so that they are told what they were.
set(gtest_pch_wanted ON)
if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(gtest_pch_wanted OFF)
endif()

set(gtest_pch "")
if(KELUNORD_BUILD_TESTS AND gtest_pch_wanted)
  # The GoogleTest programs' header, made by a program of their own kind.
  find_package(GTest REQUIRED)
  set(gtest_pch kelunord_gtest_pch)
  file(WRITE ${CMAKE_BINARY_DIR}/kelunord_gtest_pch.cpp "int main() { return 0; }\n")
  add_executable(${gtest_pch} EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/kelunord_gtest_pch.cpp)
  target_link_libraries(${gtest_pch} PRIVATE GTest::gtest)
  target_precompile_headers(${gtest_pch} PRIVATE ${kelunord_std_headers} <gtest/gtest.h>)
  kelunord_pch_walk(${PROJECT_SOURCE_DIR}/tests "${gtest_pch}")
endif()
