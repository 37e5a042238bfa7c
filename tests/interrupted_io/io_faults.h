// Short and interrupted reads and writes, made on purpose: while an IoFaults object lives, every
// read, write, pread and pwrite of a regular file or a pipe (descriptors above the standard three)
// takes fewer bytes than asked or fails with EINTR, as POSIX allows them to (a write to a pipe of
// PIPE_BUF bytes at most stays whole, as POSIX requires). The other faults interrupt the syncs and
// closes of files, folders and pipes, or have writes take nothing. Calls that stdio and other libraries
// make inside the C library are not reached; those see only the signal storm.
#pragma once

#include <cstdint>

namespace iofaults {

enum class Fault {
    kOneByte,               // every call moves one byte
    kHalf,                  // every call moves half of what it was asked (at least one byte)
    kEveryOtherInterrupted, // every other call fails with EINTR, having moved nothing
    kMixed,                 // a random pick of the three above and the whole count, from a fixed seed
    // Every other fsync or fdatasync of a file, folder or pipe fails with EINTR, having done
    // nothing; every other close of one fails with EINTR after letting go of the descriptor, as
    // Linux's close does when a signal comes while it waits.
    kSyncAndCloseInterrupted,
    // Writes of regular files take nothing and answer 0 (a count no file system gives for a
    // non-empty write); after kNothingWrittenLimit such answers, writes pass whole again, so that
    // a writer that tries again for ever shows as one that spent them all.
    kNothingWritten,
    // Every other write to a non-blocking descriptor (the standard three among them) fails with
    // EAGAIN, having moved nothing, as a full pipe answers; poll still finds room.
    kWouldBlock,
    // Every close of a regular file lets go of the descriptor and fails with EIO, as a close does
    // when data the system held back could not be written.
    kCloseFails,
};

inline constexpr uint64_t kNothingWrittenLimit = 64;

class IoFaults {
public:
    explicit IoFaults(Fault fault);
    ~IoFaults();
    IoFaults(const IoFaults&) = delete;
    IoFaults& operator=(const IoFaults&) = delete;

    // Calls cut short or interrupted since the program started (so that a test can tell that the
    // faults reached its code).
    static uint64_t Made();
};

const char* NameOf(Fault fault);

} // namespace iofaults
