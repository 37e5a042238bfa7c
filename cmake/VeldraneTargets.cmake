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

# Libraries compile in units of several sources (see veldrane_library): about half the compile time.
set(VELDRANE_UNITY 16 CACHE STRING "Library sources per compile unit (0 or 1: no units)")

# veldrane_unity_sources(<out-var> <unit-folder> <root> <size> <own-unit-list> <sources>...)
# Writes compile units of <size> sources each (the last up to a quarter more) into <unit-folder>
# and sets <out-var> to what the target compiles: the units, and the sources that stay on their own
# (those whose path below <root> is in <own-unit-list>). The sources go in path order, so the files
# of a folder share units. A unit includes its files by their path below <root>, which must be on
# the include path: its text is then the same in every clone of the project, and the compiler cache
# serves a clone in another folder as well. Files of one unit share one translation unit, so two
# that define the same name at file scope fail to compile together.
function(veldrane_unity_sources out unit_dir root size own_unit)
  if(NOT size MATCHES "^[0-9]+$")
    message(FATAL_ERROR "Files per compile unit must be a number, not '${size}'")
  endif()
  if(size LESS_EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(files "")
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel "${root}" "${src}")
    if(rel IN_LIST own_unit)
      list(APPEND result "${src}")
    else()
      list(APPEND files "${rel}")
    endif()
  endforeach()
  list(SORT files)
  get_filename_component(unit_name "${unit_dir}" NAME)
  set(written "")
  list(LENGTH files count)
  # The last few files (up to a quarter of <size>) join the unit before them: a unit of their own
  # would compile the headers they share with it once more for little code.
  math(EXPR most "${size} + ${size} / 4")
  set(index 0)
  set(part 0)
  while(index LESS count)
    set(text "// Compile unit of ${unit_name}, written by cmake/VeldraneTargets.cmake. A name defined\n// twice at file scope fails here: rename one of the two.\n")
    math(EXPR left "${count} - ${index}")
    if(left LESS_EQUAL most)
      set(take ${left})
    else()
      set(take ${size})
    endif()
    set(n 0)
    while(index LESS count AND n LESS take)
      list(GET files ${index} rel)
      string(APPEND text "#include \"${rel}\"\n")
      math(EXPR index "${index} + 1")
      math(EXPR n "${n} + 1")
    endwhile()
    if(n EQUAL 1)
      # A unit of one file is the file itself.
      list(APPEND result "${root}/${rel}")
    else()
      # Rewritten only when its text changes, so a new configure compiles nothing again.
      set(unit "${unit_dir}/unit_${part}.cpp")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)
      list(APPEND result "${unit}")
      list(APPEND written "${unit}")
    endif()
    math(EXPR part "${part} + 1")
  endwhile()
  # Units of files that have since gone or moved.
  file(GLOB stale "${unit_dir}/*.cpp")
  foreach(f ${stale})
    if(NOT f IN_LIST written)
      file(REMOVE "${f}")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Warnings for our own code (third-party headers are included as system headers).
# A case that runs on into the next must say [[fallthrough]]. With clang, also: a loop whose
# condition its body never changes, a range loop that copies where it means to refer, and a string
# literal taken as a truth value.
function(veldrane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wloop-analysis -Wstring-conversion)
  endif()
  if(VELDRANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# veldrane_library(<name> <folder> [EXCLUDE <subfolders>...] [DEPS <targets>...])
# One static library per subsystem, made of every .cpp below <folder>, less those below the
# subfolders named by EXCLUDE (paths relative to <folder>: a later library of their own).
function(veldrane_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  # A program's entry point (main.cpp) belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${folder}/${sub}/")
  endforeach()
  if(NOT sources)
    # A subsystem with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  # Compiled in units of VELDRANE_UNITY sources of neighbouring folders: the headers they share are
  # compiled once a unit, not once a file. A name defined at file scope (in an unnamed namespace or
  # static) must therefore be unique in its library. The sources listed in veldrane_library_own_unit
  # (paths below src/) are compiled on their own.
  veldrane_unity_sources(compiled "${CMAKE_BINARY_DIR}/unity/${name}" "${PROJECT_SOURCE_DIR}/src"
                         ${VELDRANE_UNITY} "${veldrane_library_own_unit}" ${sources})
  add_library(${name} STATIC ${compiled})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  veldrane_warnings(${name})
  veldrane_fuzz_coverage(${name})
endfunction()
