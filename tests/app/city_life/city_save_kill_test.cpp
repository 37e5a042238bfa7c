// A save killed with SIGKILL at a random point never leaves the city unloadable: a forked copy of
// the running game saves the city while the test kills it after a random delay spread over the
// length of a save; the city's file (or the backup a load puts back) then always loads, holding
// either the previous save or the new one, and the new one whenever the save was reported done.
//
// VELDRANE_KILL_ITERATIONS sets the number of kills (default 1000).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

#include "app/city_life/city_app_fixture.h"
#include "util/system/threads/jn_worker_pool.h"

using namespace citylife;

namespace {

int Iterations() {
    const char* text = std::getenv("VELDRANE_KILL_ITERATIONS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

// One byte from `fd` within `seconds`: false at the end of the pipe or when nothing came. A forked
// copy of a process with other threads can stop for good inside the allocator (a lock another thread
// held at the fork stays held in the copy), so no wait on a copy is left without an end.
bool ReadWithin(int fd, char& mark, int seconds) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, seconds * 1000);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && ::read(fd, &mark, 1) == 1;
}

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

    // Each round forks a copy of the game that saves the city with a new description; the copy says
    // when the save starts and whether it finished. Killed after `delay`; without one, killed once
    // it has said whether the save finished.
    struct Round {
        bool reported = false;
        char mark = 0; // 'd' done, 'f' failed, 0 nothing said
        std::chrono::microseconds took{0};
    };
    auto saveInCopy = [&](const std::string& next, std::optional<std::chrono::microseconds> delay) {
        Round round;
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The copy has only this thread: a worker still at the save's or the load's work (or one
        // the first save has just started) could hold a lock of the allocator, which would stay
        // held in the copy, and the copy's save would wait on it for good.
        JNWaitForIdleWorkers();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            app->GetCity()->SetCityDescription(cJNString(next.c_str()));
            char mark = 's';
            (void)!::write(fds[1], &mark, 1);
            mark = app->SaveCity(false) ? 'd' : 'f';
            (void)!::write(fds[1], &mark, 1);
            ::_exit(0);
        }
        ::close(fds[1]);
        char mark = 0;
        EXPECT_TRUE(ReadWithin(fds[0], mark, 60));
        const auto started = std::chrono::steady_clock::now();
        if (delay) {
            std::this_thread::sleep_for(*delay);
            ::kill(child, SIGKILL);
        }
        // A copy that never says (stopped inside its allocator) is killed as a round cut short.
        mark = 0;
        round.reported = ReadWithin(fds[0], mark, 60) && mark == 'd';
        round.mark = mark;
        round.took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        ::kill(child, SIGKILL);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        ::close(fds[0]);
        return round;
    };

    // How long a save in such a copy takes, so that the kills spread over the whole of one.
    std::string committed = "save 0";
    std::chrono::microseconds saveTime{0};
    for (int i = 0; i < 3; ++i) {
        const Round round = saveInCopy(committed, std::nullopt);
        ASSERT_TRUE(round.reported) << (round.mark == 'f'
                                            ? "the copy's save failed"
                                            : "the copy said nothing of its save within a minute");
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
    std::printf(
        "%d kills: %d cut a save off (%d between its renames), %d came after it finished (save %lld us)\n",
        iterations, killedBeforeDone, onlyBackup, done, static_cast<long long>(saveTime.count()));
}

} // namespace
