# The compiler cache for the builds of scripts/test.sh and scripts/flake-hunt.sh;
# sourced from the clone's top directory, not run.
# With ccache installed, every build directory goes through it (new build
# directories only; a configured one keeps its compiler). Paths under the
# clone are hashed relative to it, so a fresh clone of the same sources on
# this machine finds what an earlier run compiled.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  # The precompiled headers (KELUNORD_PCH) go through the cache too: a fresh
  # build directory gets the very header file compiled before, so the sources
  # that use it hit as well (ccache's conditions for precompiled headers).
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  # The debug information names the directories relative to the clone, and so
  # the compiler's working directory, part of the object, is no longer part of
  # what ccache looks up: without this, a clone elsewhere missed every source
  # built with -g. (New build directories: CMake takes these at the first
  # configure.)
  export CXXFLAGS="${CXXFLAGS:+$CXXFLAGS }-fdebug-prefix-map=$PWD=."
  export CFLAGS="${CFLAGS:+$CFLAGS }-fdebug-prefix-map=$PWD=."
fi
