// An Xvfb server of a test's own. The server picks a free display number itself and names it once
// it takes connections (-displayfd), so tests running side by side, or a server left by another
// program, never share a display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool Installed() { return std::filesystem::exists(kProgram); }

    // Starts a server with one screen of `screen` ("800x600x24") and the further arguments `extra`
    // ("-extension", "Composite"); false when none could be started within `patience`.
    bool Start(const std::string& screen, std::chrono::milliseconds patience = std::chrono::seconds(20),
               const std::vector<std::string>& extra = {}) {
        Stop();
        int named[2];
        if (::pipe2(named, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> args = {kProgram, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                         // Without -noreset the server resets when its last client
                                         // leaves, and refuses the next connection while it does.
                                         "-noreset"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, named[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawn(&mServer, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(named[1]);
        if (!spawned) {
            mServer = -1;
            ::close(named[0]);
            return false;
        }
        // The server writes its display number and a line end once it is ready.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{named[0], POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (::poll(&wait, 1, int(std::max<long long>(left.count(), 1))) <= 0)
                continue;
            char c = 0;
            if (::read(named[0], &c, 1) != 1)
                break;
            if (c == '\n')
                ended = true;
            else if (std::isdigit(static_cast<unsigned char>(c)))
                number += c;
        }
        ::close(named[0]);
        if (!ended || number.empty()) {
            Stop();
            return false;
        }
        mDisplay = ":" + number;
        return true;
    }

    // Ends the server: SIGTERM, and SIGKILL when it has not ended within five seconds.
    void Stop() {
        if (mServer > 0) {
            ::kill(mServer, SIGTERM);
            bool ended = false;
            for (int i = 0; i < 500 && !ended; ++i) {
                ended = ::waitpid(mServer, nullptr, WNOHANG) == mServer;
                if (!ended)
                    ::usleep(10000);
            }
            if (!ended) {
                ::kill(mServer, SIGKILL);
                ::waitpid(mServer, nullptr, 0);
            }
        }
        mServer = -1;
        mDisplay.clear();
    }

    // The server's display (":N"); empty while none runs.
    const std::string& display() const { return mDisplay; }

private:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";
    pid_t mServer = -1;
    std::string mDisplay;
};
