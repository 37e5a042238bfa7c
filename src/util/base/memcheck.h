// Valgrind's memcheck client requests, for code that keeps memory of its own (pools, spare blocks)
// and tells memcheck which parts may be touched and which hold no bytes set. They come from
// <valgrind/memcheck.h> where Debian's valgrind package installs it, and do nothing otherwise;
// outside memcheck they do nothing either.
#pragma once

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_UNDEFINED(at, bytes) ((void)(at), (void)(bytes))
#define VALGRIND_MAKE_MEM_NOACCESS(at, bytes) ((void)(at), (void)(bytes))
#endif
