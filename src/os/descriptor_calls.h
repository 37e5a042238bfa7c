// Reading, writing, syncing and closing a file descriptor the way every reader and writer of a file
// needs them: through short counts and interrupted calls, with every real failure reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// One read of at most `n` bytes into `data`, asked again while a signal interrupts it: the count
// read (0 at the end of the file), or -1 with errno set.
int64_t ReadOnce(int fd, void* data, size_t n);

// ReadOnce at `position` of the file, without moving the descriptor (pread).
int64_t ReadOnceAt(int fd, void* data, size_t n, int64_t position);

// Moves the descriptor to `position` from the start of the file: the new position, or -1 with errno
// set.
int64_t SeekDescriptor(int fd, int64_t position);

// Where the descriptor stands: its position, or -1 with errno set (a pipe, say).
int64_t DescriptorPosition(int fd);

// Cuts or extends the file open on `fd` to `length` bytes. False with errno set when it fails.
bool TruncateDescriptor(int fd, int64_t length);

// Writes all `n` bytes of `data` to `fd`, going on after short writes and interrupted calls.
// False with errno set when the system refuses; a write that takes nothing of a non-empty buffer
// is a failure too (EIO), never a reason to try again for ever. `written`, when given, tells how
// many bytes the system took, so that a caller can keep the rest.
bool WriteAll(int fd, const void* data, size_t n, size_t* written = nullptr);

// WriteAll for a descriptor that may be non-blocking (a standard error shared with the process that
// started the game, a pipe): while the system answers EAGAIN it waits with poll for room, `waitMs`
// milliseconds at most in all (0: not at all), then fails with EAGAIN, `written` telling how much
// went. A blocking descriptor is written as WriteAll writes it.
bool WriteAllWaiting(int fd, const void* data, size_t n, int waitMs, size_t* written = nullptr);

// Clears the descriptor's non-blocking flag (O_NONBLOCK), so that reads and writes wait from now
// on. False with errno set when the system refuses.
bool MakeDescriptorBlocking(int fd);

// Asks the system to start writing [from, from + length) of the file to the disk, without waiting
// for it (sync_file_range with SYNC_FILE_RANGE_WRITE): only a request, SyncDescriptor still waits
// and reports what failed.
void StartWritingRange(int fd, int64_t from, int64_t length);

// fsync, asked again while a signal interrupts it. False with errno set when it fails.
bool SyncDescriptor(int fd);

// close, which on Linux lets go of the descriptor even when a signal interrupts it: it is never
// asked again (the number may already belong to another file), and an interrupted close counts as
// done and errno is left as it was before the call. False with errno set on any other failure (EIO:
// data the system held back was lost).
bool CloseDescriptor(int fd);

} // namespace platform
