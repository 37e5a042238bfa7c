#include "os/jn_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

constexpr int kMaxSpawnArguments = 32;

// Only async-signal-safe calls may follow fork in a process that may have other threads. When the
// program cannot be run, the error number goes up the report pipe, whose end closes by itself on a
// successful exec.
[[noreturn]] void ExecOrExit(const char* path, char* const* argv, int report) {
    ::execv(path, argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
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

// Reads the report pipe until every writer has closed it: 0 when the program started, else the
// error number of its failed exec.
int ReadExecError(int report) {
    int error = 0;
    size_t got = 0;
    while (got < sizeof error) {
        const ssize_t n = ::read(report, reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(report);
    return got == sizeof error ? (error != 0 ? error : ENOEXEC) : 0;
}

} // namespace

int spawnv(int mode, const char* path, char* const* argv) {
    if (!path || !argv)
        return -1;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        if (mode == 0)
            ExecOrExit(path, argv, report[1]);
        // Without waiting: an intermediate child starts the program and exits at once, so the
        // program is adopted (and later reaped) by the system instead of lingering as our zombie.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            ExecOrExit(path, argv, report[1]);
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // A program that could not be run is a failure to start, never an exit status of its own.
    const int error = ReadExecError(report[0]);
    const int status = WaitForExit(pid);
    if (error != 0) {
        errno = error;
        return -1;
    }
    if (mode == 0)
        return status;
    return status == 0 ? 0 : -1;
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
