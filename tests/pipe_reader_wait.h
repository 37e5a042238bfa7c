#pragma once
// Whether a reader waited in its open of a named pipe. A reader that opens a pipe for reading
// blocking waits until some writer comes; the test plays that writer after a while, should the open
// wait, so that the test ends either way and can tell the wait.
//
//     EXPECT_FALSE(ReaderWaitedOnPipe(pipe, [&] { loaded = cursor->LoadCursorA(pipe); }));
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

template <class Read> bool ReaderWaitedOnPipe(const std::string& pipe, Read read) {
    std::atomic<bool> returned{false};
    bool rescued = false;
    std::thread writer([&] {
        for (int i = 0; i < 500 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (returned)
            return;
        // Opens only while a reader waits in its open: then the open returns.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            rescued = true;
            ::close(fd);
        }
    });
    read();
    returned = true;
    writer.join();
    return rescued;
}
