// A save killed with SIGKILL at a random point never leaves the city unloadable: a forked copy of
// the running game saves the city while the test kills it after a random delay spread over the
// length of a save; the city's file (or the backup a load puts back) then always loads, holding
// either the previous save or the new one, and the new one whenever the save was reported done.
//
// The saving copies are forked from one copy of the game made before the first kill, which does
// nothing else: it stays the size the game was then (less the memory its allocator held free),
// while the test's own process grows with every city it loads, and the test's process, forked once
// instead of once a round, takes no copy-on-write fault for each page it writes after a round.
// Forking the test's process for every save made most of the test's time.
//
// VELDRANE_KILL_ITERATIONS sets the number of kills (default 1000).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "app/city_life/city_app_fixture.h"
#include "platform/system/descriptor_calls.h"
#include "util/base/sanitizers.h"

#ifdef VELDRANE_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

using namespace citylife;

namespace {

int Iterations() {
    const char* text = std::getenv("VELDRANE_KILL_ITERATIONS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

// `size` bytes from `fd`, each within `seconds`: false at the end of the pipe or when nothing came.
// A forked copy of a process with other threads can stop for good inside the allocator (a lock
// another thread held at the fork stays held in the copy), so no wait on a copy is left without an
// end.
bool ReadWithin(int fd, void* out, size_t size, int seconds) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&p, 1, seconds * 1000);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// A copy of the game, forked when made, that forks a saving copy of itself for each Start. A saving
// copy runs `describe` with the description it was given, writes 's' to Marks(), runs `save` and
// writes 'd' when that returned true ('f' otherwise), then ends. The saving copy stays unwaited for
// (so its id cannot go to another process while the test may still kill it) until Reap.
class SavingCopies {
public:
    SavingCopies(std::function<void(const char*)> describe, std::function<bool()> save) {
        int commands[2], replies[2], marks[2];
        if (::pipe(commands) != 0)
            return;
        if (::pipe(replies) != 0) {
            ::close(commands[0]);
            ::close(commands[1]);
            return;
        }
        if (::pipe(marks) != 0) {
            for (int fd : {commands[0], commands[1], replies[0], replies[1]})
                ::close(fd);
            return;
        }
        mHost = ::fork();
        if (mHost == 0) {
            ::close(commands[1]);
            ::close(replies[0]);
            ::close(marks[0]);
            Serve(commands[0], replies[1], marks[1], describe, save);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(replies[1]);
        ::close(marks[1]);
        mCommands = commands[1];
        mReplies = replies[0];
        mMarks = marks[0];
        if (mHost < 0)
            Close();
    }
    ~SavingCopies() {
        // The host ends at the end of its commands.
        Close();
        if (mHost > 0) {
            int status = 0;
            while (::waitpid(mHost, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    SavingCopies(const SavingCopies&) = delete;
    SavingCopies& operator=(const SavingCopies&) = delete;

    // A new saving copy with `description`: its process id, or -1 when none could be made.
    pid_t Start(const std::string& description) {
        const uint32 length = uint32(description.size());
        pid_t copy = -1;
        const char command = 'n';
        if (mCommands < 0 || length >= kLongestDescription || !platform::WriteAll(mCommands, &command, 1) ||
            !platform::WriteAll(mCommands, &length, sizeof length) ||
            !platform::WriteAll(mCommands, description.data(), length) ||
            !ReadWithin(mReplies, &copy, sizeof copy, 60))
            return -1;
        return copy;
    }
    // Waits for the last saving copy to end (the host waits for it): true once it is gone. Nothing
    // it wrote to Marks() is still to come after that.
    bool Reap() {
        const char command = 'r';
        char gone = 0;
        return mCommands >= 0 && platform::WriteAll(mCommands, &command, 1) &&
               ReadWithin(mReplies, &gone, 1, 60) && gone == 'g';
    }
    int Marks() const { return mMarks; }

private:
    static constexpr uint32 kLongestDescription = 256;

    // The host's loop. It allocates nothing itself: the saving copies inherit its heap as it is.
    [[noreturn]] static void Serve(int commands, int replies, int marks,
                                   const std::function<void(const char*)>& describe,
                                   const std::function<bool()>& save) {
#ifdef VELDRANE_ADDRESS_SANITIZER
        // The host gives the memory its allocator holds free (the chunks kept back from reuse
        // among it) back to the system: each saving copy then has that many fewer pages to copy
        // and to let go of. The test's own process keeps its allocator as the options set it.
        __sanitizer_purge_allocator();
#endif
        pid_t copy = -1;
        for (;;) {
            char command = 0;
            if (::read(commands, &command, 1) != 1)
                ::_exit(0);
            if (command == 'r') {
                int status = 0;
                if (copy > 0)
                    while (::waitpid(copy, &status, 0) < 0 && errno == EINTR) {
                    }
                copy = -1;
                const char gone = 'g';
                (void)platform::WriteAll(replies, &gone, 1);
                continue;
            }
            uint32 length = 0;
            char description[kLongestDescription];
            if (!ReadWithin(commands, &length, sizeof length, 60) || length >= kLongestDescription ||
                !ReadWithin(commands, description, length, 60))
                ::_exit(0);
            description[length] = 0;
            copy = ::fork();
            if (copy == 0) {
                ::close(commands);
                ::close(replies);
                describe(description);
                char mark = 's';
                (void)!::write(marks, &mark, 1);
                mark = save() ? 'd' : 'f';
                (void)!::write(marks, &mark, 1);
                ::_exit(0);
            }
            (void)platform::WriteAll(replies, &copy, sizeof copy);
        }
    }
    void Close() {
        for (int* fd : {&mCommands, &mReplies, &mMarks})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    pid_t mHost = -1;
    int mCommands = -1;
    int mReplies = -1;
    int mMarks = -1;
};

std::string DescriptionOf(cIVX9City* city) {
    cJNString text;
    city->GetCityDescription(text);
    return text.str();
}

class CitySaveKill : public CityAppTest {};

TEST_F(CitySaveKill, ASaveKilledAtAnyPointLeavesTheCityLoadable) {
    ASSERT_NE(MakeCity(), nullptr);
    app->GetCity()->SetCityDescription(cJNString("save 0"));
    ASSERT_TRUE(app->SaveCity(false));
    const cJNString path(CityPath().c_str());

    // Each round starts a copy of the game that saves the city with a new description; the copy says
    // when the save starts and whether it finished. Killed after `delay`; without one, killed once
    // it has said whether the save finished.
    SavingCopies copies(
        [&](const char* description) { app->GetCity()->SetCityDescription(cJNString(description)); },
        [&] { return app->SaveCity(false); });
    struct Round {
        bool reported = false;
        std::chrono::microseconds took{0};
    };
    auto saveInCopy = [&](const std::string& next, std::optional<std::chrono::microseconds> delay) {
        Round round;
        const pid_t child = copies.Start(next);
        EXPECT_GT(child, 0);
        if (child <= 0)
            return round;
        char mark = 0;
        EXPECT_TRUE(ReadWithin(copies.Marks(), &mark, 1, 60));
        const auto started = std::chrono::steady_clock::now();
        if (delay) {
            std::this_thread::sleep_for(*delay);
            ::kill(child, SIGKILL);
        } else {
            // A copy that never says (stopped inside its allocator) is killed as a round cut short.
            round.reported = ReadWithin(copies.Marks(), &mark, 1, 60) && mark == 'd';
            round.took = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started);
            ::kill(child, SIGKILL);
        }
        EXPECT_TRUE(copies.Reap());
        // Whatever the copy said before its end is in the pipe by now: a killed copy may have said
        // its save finished, and nothing is left over for the next round.
        bool finished = false;
        while (ReadWithin(copies.Marks(), &mark, 1, 0))
            finished = finished || mark == 'd';
        if (delay)
            round.reported = finished;
        return round;
    };

    // How long a save in such a copy takes, so that the kills spread over the whole of one.
    std::string committed = "save 0";
    std::chrono::microseconds saveTime{0};
    for (int i = 0; i < 3; ++i) {
        const Round round = saveInCopy(committed, std::nullopt);
        ASSERT_TRUE(round.reported);
        saveTime = std::max(saveTime, round.took);
    }
    const int64 spread = std::max<int64>(saveTime.count() * 6 / 5, 200);

    std::mt19937 random(20261217);
    // Most of a save's time goes to putting the file on the disk; every other kill lands in its
    // first tenth, where the records are written, so that each stage is hit often. Every tenth comes
    // once the copy reported its save done (a save on a busy machine can take much longer than
    // measured, so that such rounds are always seen).
    std::uniform_int_distribution<int64> anywhere(0, spread);
    std::uniform_int_distribution<int64> early(0, spread / 10);
    int killedBeforeDone = 0;
    int onlyBackup = 0;
    int done = 0;
    const int iterations = Iterations();
    for (int i = 1; i <= iterations; ++i) {
        const std::string next = "save " + std::to_string(i);
        std::optional<std::chrono::microseconds> delay;
        if (i % 10 != 0)
            delay = std::chrono::microseconds(i % 2 != 0 ? early(random) : anywhere(random));
        const Round round = saveInCopy(next, delay);
        if (round.reported)
            ++done;
        else
            ++killedBeforeDone;

        if (!std::filesystem::exists(path.str()))
            ++onlyBackup; // cut off between the two renames
        ASSERT_TRUE(app->LoadCity(path, nullptr)) << "iteration " << i;
        const std::string loaded = DescriptionOf(app->GetCity());
        if (round.reported)
            ASSERT_EQ(loaded, next) << "iteration " << i << ": a save reported done is the one that loads";
        else
            ASSERT_TRUE(loaded == next || loaded == committed) << "iteration " << i << ": " << loaded;
        committed = loaded;
    }
    // Leftovers of the cut-off saves are gone once the city has loaded again.
    EXPECT_EQ(FilesIn(regionsFolder), std::vector<std::string>{"City - Lakeside.vx9"});
    RecordProperty("killed", killedBeforeDone);
    RecordProperty("done", done);
    EXPECT_GT(killedBeforeDone, 0);
    EXPECT_GT(done, 0);
    std::printf("%d kills: %d cut a save off (%d between its renames), %d came after it finished (save %lld us)\n",
                iterations, killedBeforeDone, onlyBackup, done, static_cast<long long>(saveTime.count()));
}

} // namespace
