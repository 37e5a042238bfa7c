// The stream under a file log: text goes straight into one file on disk, in place and at its end,
// either flushed after every string or gathered in a buffer that is written when it fills, on Flush
// and when the stream is destroyed.
//
// A log is written in place (never through a replacement file renamed at the end) so that what was
// written so far is on disk when the program stops early. The file is opened without following a
// symbolic link in its last component.
#pragma once

#include <string>

#include "util/io/jn_ostream.h"

namespace nKWLog {

class cFileStream : public cJNOStream {
public:
    // The buffer of a stream that is not flushed after each string.
    static constexpr size_t kBufferSize = 64 * 1024;

    // Opens the file at `systemPath` for writing, creating it with permissions 0644 (less the
    // umask) when missing; without `append` an existing file is emptied first. A file that cannot
    // be opened, and anything that is not a regular file (a named pipe, a folder), shows up through
    // GetError at once.
    cFileStream(const std::string& systemPath, bool flushEachString, bool append);
    // Writes the buffer and closes the file. A write that fails, then or before, and a close that
    // fails (lines lost) are told on the console, once, there being no caller left to tell.
    ~cFileStream() override;

    // Strings go out as their bytes alone: no count, no terminator. Typed values keep the binary
    // form of the base stream.
    bool SetJNCharStr(const char* text) override;
    bool SetKWStr(const cIKWString& text) override;
    bool SetVoid(const void* data, uint32 count) override;
    // Writes the buffer to the file.
    bool Flush() override;
    // True when the file did not open or a write failed; it stays so.
    bool GetError() const override { return mError; }
    // True when the stream writes the file with this device and inode number.
    bool WritesFile(uint64 device, uint64 inode) const {
        return mFd >= 0 && mDevice == device && mInode == inode;
    }

private:
    bool WriteAll(const char* data, size_t count);
    void TellLinesLost(int error) const;

    std::string mPath;
    int mFd = -1;
    uint64 mDevice = 0;
    uint64 mInode = 0;
    bool mFlushEachString;
    bool mError = false;
    std::string mBuffer;
};

} // namespace nKWLog
