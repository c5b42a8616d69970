# Flags every target of the project is built with.
#  - exact IEEE arithmetic: no contraction of a*b+c into fused operations, no fast-math;
#  - warnings on;
#  - __FILE__ reported relative to the source tree, so check reports never carry the
#    build machine's absolute path.
add_compile_options(
  -ffp-contract=off
  -fno-fast-math
  -Wall -Wextra
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
)

# Sized operator delete, as GCC has by default: the module replaces every delete form. Room for
# the compile-time tables (the near-field filters' Bessel roots) that GCC's default allows.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsized-deallocation -fconstexpr-steps=67108864)
endif()

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

if(SFR_SANITIZE)
  list(JOIN SFR_SANITIZE "," _sfr_sanitizers)
  add_compile_options(-fsanitize=${_sfr_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_sfr_sanitizers} -fno-sanitize-recover=all)
  # Under the sanitizers' instrumentation GCC 12 reports the std::function inside <regex> as
  # maybe used uninitialised (a false positive of its flow analysis); the release build keeps
  # the warning for the project's own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# Shared libraries find each other and the programs find them from the build tree and,
# once installed, from the lib folder beside bin.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR};$ORIGIN")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(SFR_BUILD_FUZZERS)
  # Coverage instrumentation for the libFuzzer targets; their own link adds the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
