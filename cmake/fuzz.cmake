# The fuzz build (KELUNORD_FUZZ): the program's own libraries (src/, the
# virtual printer) carry libFuzzer's coverage instrumentation, which the fuzz
# targets link with -fsanitize=fuzzer (fuzz/CMakeLists.txt). The test programs
# of the same build link the same libraries without libFuzzer: the sanitizer
# runtime answers the instrumentation's calls, and the tests' own code is
# compiled as in any sanitizer build.
function(kelunord_fuzz_instrument dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${dir})
  if(NOT where MATCHES "^(src|simulator)(/|$)")
    set(targets "")
  endif()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelunord_fuzz_instrument(${subdir})
  endforeach()
endfunction()
kelunord_fuzz_instrument(${PROJECT_SOURCE_DIR})
