#include "framework/commands/log/kw_log_file_stream.h"

#include <cerrno>
#include <cstring>

#include "os/alerts.h"
#include "os/descriptor_calls.h"
#include "os/file_status.h"
#include "os/open_file.h"
#include "util/text/jn_string.h"

namespace nKWLog {

cFileStream::cFileStream(const std::string& systemPath, bool flushEachString, bool append)
    : cJNOStream(false), mPath(systemPath), mFlushEachString(flushEachString) {
    // Opened without waiting: a named pipe in the file's place would hold the open (and the game)
    // until some reader came. Only a regular file is written; anything else fails here.
    const uint32_t flags = platform::kOpenWrite | platform::kOpenCreate | platform::kOpenAppend |
                           platform::kOpenNoFollow | platform::kOpenNoWait |
                           (append ? 0 : platform::kOpenTruncate);
    mFd = platform::OpenFileRetrying(systemPath.c_str(), flags, 0644);
    // Without a reader the pipe fails the open; with one it is refused here. O_NONBLOCK changes
    // nothing for a regular file.
    platform::cFileStatus opened;
    if (mFd >= 0) {
        const int error = !platform::StatusOfDescriptor(mFd, opened) ? errno : opened.IsRegular() ? 0 : EINVAL;
        if (error != 0) {
            platform::CloseDescriptor(mFd);
            mFd = -1;
            errno = error;
        }
    }
    mError = mFd < 0;
    if (mFd >= 0) {
        mDevice = opened.device;
        mInode = opened.inode;
    }
}

cFileStream::~cFileStream() {
    if (mFd < 0)
        return;
    // Nobody is left to be told of a failure here but the console: the last lines written to the
    // buffer, or those the system held back for the disk (a close that fails), are lost. A write
    // that failed, now or before, has said so already.
    const bool failed = mError || !Flush();
    const bool closed = platform::CloseDescriptor(mFd);
    const int error = errno;
    mFd = -1;
    if (!closed && !failed)
        TellLinesLost(error);
}

void cFileStream::TellLinesLost(int error) const {
    MacDebug::MessageToConsole("The log file %s may have lost its last lines: %s",
                               platform::ConsoleName(mPath.c_str()).c_str(), std::strerror(error));
}

// The first write that fails (a full disk, a file-size limit, a failing device) ends the file's
// writes: the lines from then on are lost, and the console says so once, while the game runs.
bool cFileStream::WriteAll(const char* data, size_t count) {
    if (!mError && !platform::WriteAll(mFd, data, count)) {
        mError = true;
        TellLinesLost(errno);
    }
    return !mError;
}

bool cFileStream::SetVoid(const void* data, uint32 count) {
    if (mError)
        return false;
    if (count == 0)
        return true;
    if (data == nullptr)
        return false;
    if (mBuffer.size() + count > kBufferSize && !Flush())
        return false;
    if (count >= kBufferSize)
        return WriteAll(static_cast<const char*>(data), count);
    mBuffer.append(static_cast<const char*>(data), count);
    return true;
}

bool cFileStream::SetJNCharStr(const char* text) {
    if (text == nullptr)
        return !mError;
    bool ok = SetVoid(text, static_cast<uint32>(std::strlen(text)));
    if (mFlushEachString)
        ok = Flush() && ok;
    return ok;
}

bool cFileStream::SetKWStr(const cIKWString& text) {
    return SetJNCharStr(text.ToChar());
}

bool cFileStream::Flush() {
    if (mError)
        return false;
    const bool ok = WriteAll(mBuffer.data(), mBuffer.size());
    mBuffer.clear();
    return ok;
}

} // namespace nKWLog
