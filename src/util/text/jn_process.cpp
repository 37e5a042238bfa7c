#include "util/text/jn_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

constexpr int kMaxSpawnArguments = 32;

// Only async-signal-safe calls may follow fork in a process that may have other threads.
[[noreturn]] void ExecOrExit(const char* path, char* const* argv) {
    ::execv(path, argv);
    ::_exit(errno);
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

} // namespace

int spawnv(int mode, const char* path, char* const* argv) {
    if (!path || !argv)
        return -1;
    if (mode == 0) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return -1;
        if (pid == 0)
            ExecOrExit(path, argv);
        return WaitForExit(pid);
    }
    // Without waiting: an intermediate child starts the program and exits at once, so the
    // program is adopted (and later reaped) by the system instead of lingering as our zombie.
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            ExecOrExit(path, argv);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    return WaitForExit(pid) == 0 ? 0 : -1;
}

int32 JNSpawnWait(const char* program, const char* arg0, ...) {
    if (!program)
        return -1;
    // The arguments go to the program as they are. They are not wrapped in double quotes: with no
    // command line to re-split, quotes would arrive as literal bytes of each argument.
    char* args[kMaxSpawnArguments + 1];
    int n = 0;
    va_list list;
    va_start(list, arg0);
    for (const char* a = arg0; a; a = va_arg(list, const char*)) {
        if (n == kMaxSpawnArguments) {
            va_end(list);
            return -1; // refuse rather than run the program with a shortened list
        }
        args[n++] = const_cast<char*>(a);
    }
    va_end(list);
    args[n] = nullptr;
    return spawnv(0, program, args);
}
