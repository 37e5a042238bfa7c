// Windows-style and C-library calls that the game's code is written against, provided over POSIX.
//
// The socket and counter calls keep their Windows names. The C-library ones (setenv, fcvt, bzero,
// stricmp, strlwr) live in namespace `emulated`, so they never stand in for the C library's own
// functions of the same name.
#pragma once

#include "ground/types.h"

// Atomic add of 1 or -1; the new value. Any thread.
int32 InterlockedIncrement(volatile int32* value);
int32 InterlockedDecrement(volatile int32* value);

// The socket descriptor calls.
int closesocket(int socket);
int ioctlsocket(int socket, unsigned long request, void* argument);

// The last socket error (errno of the calling thread) in the Windows-sockets numbering: 0 for no
// error, the WSA code of the same meaning for the errors a socket call reports (EWOULDBLOCK is
// WSAEWOULDBLOCK 10035, EINPROGRESS is WSAEINPROGRESS 10036, ECONNREFUSED is 10061, ...), and the
// errno value itself for any other error.
int32 WSAGetLastError();
// The same mapping for a given errno value.
int32 WSAErrorFromErrno(int error);

namespace emulated {

// Sets a variable of the process environment, replacing it only with `overwrite`; 1 when the
// variable holds the value afterwards (or was kept without overwrite), 0 when it could not be set.
int setenv(const char* name, const char* value, int overwrite);
// The decimal digits of |value| rounded to `places` digits after the point (negative places count
// as 0), without sign or point; `point` receives the position of the decimal point relative to the
// first digit (negative when it lies before it) and `negative` whether value is below zero. A zero
// value gives `places` zeros (one at least) and point 0. The text lives in a buffer of the calling
// thread, overwritten by its next call.
const char* fcvt(double value, int places, int* point, int* negative);
void bzero(void* buffer, uint64 size);
// Compares byte by byte with ASCII letters lower-cased (bytes 128 to 255 compare unchanged, as
// signed bytes); -1, 0 or 1.
int stricmp(const char* a, const char* b);
// Lower-cases the ASCII letters of the text in place; returns it.
char* strlwr(char* text);

} // namespace emulated
