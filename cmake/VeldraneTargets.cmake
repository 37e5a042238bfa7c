# Shared compile settings and helpers for every target of the project.

# Floating-point results must not change with the optimiser.
add_compile_options(-ffp-contract=off)

if(VELDRANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets need clang's coverage instrumentation; with the sanitizers on, the same
# libraries serve the tests and the fuzz targets. Only the code a fuzzer explores carries the
# coverage instrumentation (the libraries and the fuzz targets, see veldrane_fuzz_coverage); the
# test programs and the benchmarks do without it.
if(VELDRANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELDRANE_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
function(veldrane_fuzz_coverage target)
  if(VELDRANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Links with lld where it is there: it links the sanitizer-instrumented programs many times faster
# than the system linker.
option(VELDRANE_LLD "Link with lld when it is installed" ON)
if(VELDRANE_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(VELDRANE_LLD_PROGRAM NAMES ld.lld)
  if(VELDRANE_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Warnings for our own code (third-party headers are included as system headers).
function(veldrane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(VELDRANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# veldrane_library(<name> <folder> [DEPS <targets>...])
# One static library per subsystem, made of every .cpp below <folder>.
function(veldrane_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  # A program's entry point (main.cpp) belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A subsystem with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  veldrane_warnings(${name})
  veldrane_fuzz_coverage(${name})
endfunction()
