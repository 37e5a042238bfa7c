// Options the address sanitizer starts with in every test program and fuzz target, and in the game
// and the terrain viewer of the sanitizer builds (a build without the sanitizers leaves this file
// out of its programs); ASAN_OPTIONS in the environment still sets any of them.
//
// intercept_tls_get_addr=0: with it on, the leak checker records each thread-local block a loaded
// library asks for, and guesses its extent from the 16 bytes before it where it sits 16 bytes past
// a page boundary. With this C library those bytes are the allocator's own chunk header, so the
// guess is an address made of a thread and stack number, and the leak check at exit crashes while
// it scans there ("Tracer caught signal 11"). The graphics driver makes such blocks, and now and
// then a program that had drawn died that way as it ended. Without the interception the blocks
// are still scanned: the thread's own thread-local area, which the checker always reads, holds the
// C library's table of them, and each block is an ordinary allocation.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
