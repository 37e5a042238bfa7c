#pragma once
// Code run where the system lets it start only `room` more processes or threads (RLIMIT_NPROC), as
// for a player whose other programs have used up the rest: a thread the code starts fails as
// pthread_create does then (EAGAIN).
//
//     const SpareTasksRun run = RunWithSpareTasks(0, [&] { return LoadSomething() ? 0 : 1; });
//     ASSERT_TRUE(run.ran) << run.why;
//     EXPECT_EQ(run.exitCode, 0);
//
// The body runs in a child process (the limit is the child's alone) and its answer is the child's
// exit code; a body that crashes or throws is reported as such. The limit counts every task of the
// real user and does not hold root, so a test run as root runs the child as a user of its own, one
// no other program runs as (a shared user such as nobody is also that of other test programs and of
// the browser openers they leave running, whose tasks would come and go while the body runs), or as
// nobody where the system knows no such user; as another user, the user's other programs may start
// or end tasks while the body runs, so only as root is the room exactly `room`.
#include <cerrno>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

// ThreadSanitizer ends a child of a program with threads that starts one of its own (the body's
// threads are what is looked at), so that build skips these runs.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VD_SPARE_TASKS_UNDER_TSAN 1
#endif
#endif
#if defined(VD_SPARE_TASKS_UNDER_TSAN)
inline constexpr bool kSpareTasksRunnable = false;
#else
inline constexpr bool kSpareTasksRunnable = true;
#endif

struct SpareTasksRun {
    bool ran = false;   // the body ran under the limit and the child ended normally
    int exitCode = -1;  // the body's answer
    bool exact = false; // the room was exactly as asked (the child ran as a user of its own)
    std::string why;    // what went wrong otherwise
};

// Tasks (processes and their threads) of the real user `uid`, as the limit counts them.
inline long TasksOfUser(uid_t uid) {
    long tasks = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        struct stat info {};
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            ::stat((entry.path() / "task").c_str(), &info) != 0 || info.st_uid != uid)
            continue;
        std::error_code gone;
        for (auto it = std::filesystem::directory_iterator(entry.path() / "task", gone);
             !gone && it != std::filesystem::directory_iterator(); it.increment(gone))
            ++tasks;
    }
    return tasks;
}

inline SpareTasksRun RunWithSpareTasks(long room, const std::function<int()>& body) {
    enum : int { kNoUser = 240, kNoLimit, kThrew };
    SpareTasksRun run;
    const bool asRoot = ::geteuid() == 0;
    // The child tells through this pipe whether it runs as a user of its own.
    int told[2];
    if (::pipe(told) != 0) {
        run.why = "no pipe could be made";
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(told[0]);
        ::close(told[1]);
        run.why = "no child process could be made";
        return run;
    }
    if (child == 0) {
        ::close(told[0]);
        char own = 0;
        if (asRoot) {
            // The child's process id is unique among running processes, and so is the user made
            // of it; where the system knows no such user (a container that maps few), nobody.
            const uid_t fresh = uid_t(3000000 + ::getpid());
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0)
                ::_exit(kNoUser);
            if (::setresuid(fresh, fresh, fresh) == 0)
                own = 1;
            else if (::setresuid(65534, 65534, 65534) != 0)
                ::_exit(kNoUser);
        }
        if (::write(told[1], &own, 1) != 1)
            ::_exit(kNoUser);
        ::close(told[1]);
        const rlim_t most = rlim_t(TasksOfUser(::getuid()) + room);
        const rlimit limit{most, most};
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
            ::_exit(kNoLimit);
        // _exit: the child leaves the test program's exit work (its leak check among it) to the parent.
        try {
            ::_exit(body());
        } catch (...) {
            ::_exit(kThrew);
        }
    }
    ::close(told[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ::close(told[0]);
            run.why = "the child process was lost";
            return run;
        }
    }
    char own = 0;
    ssize_t got = 0;
    while ((got = ::read(told[0], &own, 1)) < 0 && errno == EINTR) {
    }
    ::close(told[0]);
    if (WIFSIGNALED(status)) {
        run.why = "the body ended on signal " + std::to_string(WTERMSIG(status));
        return run;
    }
    switch (WEXITSTATUS(status)) {
    case kNoUser:
        run.why = "the child could not become another user";
        return run;
    case kNoLimit:
        run.why = "the child could not set its process limit";
        return run;
    case kThrew:
        run.why = "the body threw";
        return run;
    }
    run.ran = true;
    run.exitCode = WEXITSTATUS(status);
    run.exact = got == 1 && own == 1;
    return run;
}
