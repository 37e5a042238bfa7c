// Standard error put into a pipe of the test's own for a while, to see what the console writes
// there, and to make it a standard error that takes nothing (a reader gone quiet).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Standard error goes into a non-blocking pipe while the object lives; Taken reads what it holds.
class StandardErrorPipe {
public:
    StandardErrorPipe() {
        EXPECT_EQ(::pipe2(mPipe, O_NONBLOCK | O_CLOEXEC), 0);
        mSaved = ::dup(STDERR_FILENO);
        EXPECT_GE(::dup2(mPipe[1], STDERR_FILENO), 0);
    }
    ~StandardErrorPipe() {
        Restore();
        ::close(mPipe[0]);
    }
    StandardErrorPipe(const StandardErrorPipe&) = delete;
    StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

    void Restore() {
        if (mSaved < 0)
            return;
        ::dup2(mSaved, STDERR_FILENO);
        ::close(mSaved);
        ::close(mPipe[1]);
        mSaved = -1;
    }
    // Writes to the pipe until it takes no more.
    void Fill() {
        const std::string block(4096, 'f');
        while (::write(mPipe[1], block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(errno, EAGAIN);
    }
    // Everything the pipe holds now.
    std::string Taken() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(mPipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
    }

private:
    int mPipe[2] = {-1, -1};
    int mSaved = -1;
};
