# Shared compile settings and helpers for every target of the project.

# Floating-point results must not change with the optimiser.
add_compile_options(-ffp-contract=off)

# The undefined-behaviour checks the checking build carries: those AddressSanitizer cannot see
# (arithmetic, shifts, loads of bool and enum values, array bounds, missing returns, bad float
# conversions, null arguments). The pointer checks it leaves out (null, alignment, object-size,
# pointer-overflow, vptr, function) instrument every load, store and member call; AddressSanitizer
# already stops bad and null dereferences, and together they nearly doubled the compile time.
set(VELDRANE_UBSAN_CHECKS
    "signed-integer-overflow,shift,integer-divide-by-zero,float-cast-overflow,bool,enum,bounds,return,unreachable,vla-bound,nonnull-attribute,returns-nonnull-attribute,builtin")
set(VELDRANE_SANITIZERS "address,${VELDRANE_UBSAN_CHECKS}")

if(VELDRANE_SANITIZE)
  add_compile_options(-fsanitize=${VELDRANE_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELDRANE_SANITIZERS})
endif()

# The fuzz targets need clang's coverage instrumentation; with the sanitizers on, the same
# libraries serve the tests and the fuzz targets. Only the code a fuzzer explores carries the
# coverage instrumentation (the libraries and the fuzz targets, see veldrane_fuzz_coverage); the
# test programs and the benchmarks do without it.
if(VELDRANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELDRANE_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=${VELDRANE_SANITIZERS} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELDRANE_SANITIZERS})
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

# Libraries compile in units of several sources (see veldrane_library): about 40 % less compile time.
option(VELDRANE_UNITY "Compile each library in units of eight sources" ON)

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
  if(VELDRANE_UNITY)
    # Eight sources to a compile unit, in folder order: the headers they share are compiled once
    # a unit, not once a file. A name defined at file scope must be unique in its library (or
    # the file is marked SKIP_UNITY_BUILD_INCLUSION).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  veldrane_warnings(${name})
  veldrane_fuzz_coverage(${name})
endfunction()
