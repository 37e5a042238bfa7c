#include "os/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "os/alerts.h"
#include "os/clock.h"

extern char** environ;

namespace platform {
namespace {

std::mutex gPageMutex;
std::string gProductWebPage = "https://www.veldrane4.example/";

// How long to wait for the opener's verdict before leaving it to run on its own.
constexpr uint32 kOpenerWaitMs = 2000;
constexpr uint32 kOpenerPollMs = 10;

} // namespace

std::string ProductWebPage() {
    std::lock_guard<std::mutex> lock(gPageMutex);
    return gProductWebPage;
}

void SetProductWebPage(const std::string& address) {
    std::lock_guard<std::mutex> lock(gPageMutex);
    gProductWebPage = address;
}

bool OpenInExternalBrowser(const std::string& address) {
    if (address.empty())
        return false;
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        MacDebug::MessageToConsole("The web browser could not be started: %s", std::strerror(error));
        return false;
    }

    // xdg-open usually hands the page to the browser and ends at once; its exit status says whether
    // the page was accepted.
    for (uint32 waited = 0;; waited += kOpenerPollMs) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            if (WIFEXITED(status))
                MacDebug::MessageToConsole("The web browser did not accept the page (exit status %d)",
                                           WEXITSTATUS(status));
            else
                MacDebug::MessageToConsole("The web browser opener ended abnormally");
            return false;
        }
        if (done < 0 && errno != EINTR)
            return true; // reaped elsewhere (children ignored): it started, which is all we can tell
        if (waited >= kOpenerWaitMs)
            break;
        MacTools::Sleep(kOpenerPollMs);
    }
    // Some openers stay until the browser closes: let them, and reap them when they end. Without a
    // thread to spare (the system's limit reached) the opener still runs; it is reaped when the
    // game ends.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error& error) {
        MacDebug::MessageToConsole("No thread could be started to wait for the web browser opener (%s)",
                                   error.what());
    }
    return true;
}

} // namespace platform

bool VX9ViewExternalWebBrowser(const cJNString& /*address*/, bool /*flag*/) {
    return platform::OpenInExternalBrowser(platform::ProductWebPage());
}
