# The header-only libraries, each as one target, for whatever needs it:
#   kelunord_json     nlohmann-json (the HTTP interface, kelunord-send)
#   kelunord_httplib  the HTTP client library (kelunord-send, tests, floors)
#   kelunord_boost    Boost's headers (the HTTP interface's listener)
if(WIN32)
  # Their headers are taken from Debian's packages alone, not the whole host
  # include directory: each in a directory of its own.
  set(KELUNORD_JSON_INCLUDE ${CMAKE_BINARY_DIR}/third_party/json)
  file(COPY /usr/include/nlohmann DESTINATION ${KELUNORD_JSON_INCLUDE})
  add_library(kelunord_json INTERFACE)
  target_include_directories(kelunord_json SYSTEM INTERFACE ${KELUNORD_JSON_INCLUDE})

  set(KELUNORD_BOOST_INCLUDE ${CMAKE_BINARY_DIR}/third_party/boost)
  if(NOT EXISTS ${KELUNORD_BOOST_INCLUDE}/boost)
    file(MAKE_DIRECTORY ${KELUNORD_BOOST_INCLUDE})
    file(CREATE_LINK /usr/include/boost ${KELUNORD_BOOST_INCLUDE}/boost SYMBOLIC)
  endif()
  add_library(kelunord_boost INTERFACE)
  target_include_directories(kelunord_boost SYSTEM INTERFACE ${KELUNORD_BOOST_INCLUDE})

  # Debian's package carries the HTTP client library built for Linux only, its
  # source package the header-only form, which scripts/windows.sh fetches into
  # the directory given here. Plain HTTP only, on Winsock.
  set(KELUNORD_HTTPLIB_DIR "" CACHE PATH "Directory holding the header-only httplib.h")
  if(NOT EXISTS "${KELUNORD_HTTPLIB_DIR}/httplib.h")
    message(FATAL_ERROR "KELUNORD_HTTPLIB_DIR must name the directory of the header-only httplib.h")
  endif()
  add_library(kelunord_httplib INTERFACE)
  target_include_directories(kelunord_httplib SYSTEM INTERFACE ${KELUNORD_HTTPLIB_DIR})
  target_link_libraries(kelunord_httplib INTERFACE ws2_32)
else()
  find_package(nlohmann_json 3 REQUIRED)
  add_library(kelunord_json INTERFACE)
  target_link_libraries(kelunord_json INTERFACE nlohmann_json::nlohmann_json)

  find_package(Boost 1.74 REQUIRED)
  add_library(kelunord_boost INTERFACE)
  target_link_libraries(kelunord_boost INTERFACE Boost::headers)

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
  add_library(kelunord_httplib INTERFACE)
  target_link_libraries(kelunord_httplib INTERFACE PkgConfig::CPP_HTTPLIB)
endif()
