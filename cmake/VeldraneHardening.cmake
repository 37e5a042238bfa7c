# The hardening a Debian program carries, for every build without the sanitizers (the Release build
# the player runs, the GCC build and the others): position-independent programs, the relocations
# read-only after start-up with every symbol bound at load (RELRO and BIND_NOW), a canary in the
# frames that hold arrays or take addresses of locals, stack pages touched in order as a frame grows
# (so a large frame cannot jump over the guard page), glibc's checked
# string and memory calls with bounds the compiler knows or computes (_FORTIFY_SOURCE, level 3
# where the compiler has __builtin_dynamic_object_size) and the format-string warnings.
# The sanitizer builds go without: AddressSanitizer checks every access already, and it takes
# over the calls that fortification would replace with checked ones.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

option(VELDRANE_HARDEN "Build with the standard hardening flags (off with the sanitizers)" ON)

# A sanitizer given in the flags themselves (ThreadSanitizer in scripts/test-threads, say) counts
# as well.
string(TOUPPER "${CMAKE_BUILD_TYPE}" veldrane_build_type)
set(veldrane_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${veldrane_build_type}}")
if(VELDRANE_HARDEN AND NOT VELDRANE_SANITIZE AND NOT VELDRANE_FUZZ
   AND NOT veldrane_flags MATCHES "-fsanitize=")
  # Position-independent programs (Debian's compilers make them by default; this says so for one
  # that does not). The libraries are static and end up in programs only, so they are compiled as
  # the programs are, -fPIE. CMake's POSITION_INDEPENDENT_CODE would compile them -fPIC, as for a
  # shared library, where GCC must assume that any function of ours can be replaced when the
  # program loads: it then inlines none of them (slower code) and fails to compile the calls of
  # the functions marked always_inline. Shared libraries (the tests' plug-ins) keep CMake's -fPIC.
  check_pie_supported(LANGUAGES C CXX)
  string(CONCAT shared "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,"
         "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>")
  add_compile_options("$<$<NOT:${shared}>:-fPIE>")
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
  unset(shared)

  # Not -fcf-protection: the x86 control-flow markers protect nothing here (this system's start-up
  # files carry no marker, so the linker leaves the programs unmarked and nothing enforces them),
  # and with them a wrapped Lua call took a tenth longer (74 to 82 ns, measured in pairs).
  foreach(flag -fstack-protector-strong -fstack-clash-protection)
    string(MAKE_C_IDENTIFIER "VELDRANE_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_compile_options(-Wformat -Wformat-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)

  # glibc checks its calls only in optimised code (and warns without optimisation), so the
  # definition goes to every build type but Debug, whose plain form does not optimise. Level 3
  # where this compiler and glibc reach it, else level 2.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    # In the flags, not the definitions, which CMake would put before the -U.
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
    check_cxx_source_compiles([[
#include <cstring>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error no level 3
#endif
int main() { return 0; }]] VELDRANE_HAS_FORTIFY_3)
    unset(CMAKE_REQUIRED_FLAGS)
    if(VELDRANE_HAS_FORTIFY_3)
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    else()
      add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()
  endif()
endif()
unset(veldrane_flags)
unset(veldrane_build_type)
