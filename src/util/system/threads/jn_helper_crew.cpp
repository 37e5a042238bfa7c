#include "util/system/threads/jn_helper_crew.h"

#include <new>

#include "util/system/threads/jn_worker_pool.h"

void cJNHelperCrew::CloseAndWait() {
    std::unique_lock<std::mutex> lock(mutex);
    closed = true;
    changed.wait(lock, [&] { return running == 0; });
}

void cJNHelperCrew::Fail() {
    std::exception_ptr thrown = std::current_exception();
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure)
        failure = std::move(thrown);
    changed.notify_all();
}

bool cJNHelperCrew::Failed() {
    std::lock_guard<std::mutex> lock(mutex);
    return failure != nullptr;
}

void cJNHelperCrew::RethrowFailure() {
    std::exception_ptr thrown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        thrown = std::move(failure);
        failure = nullptr;
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

uint32 JNStartHelpers(const std::shared_ptr<cJNHelperCrew>& crew, uint32 helpers,
                      const std::function<void()>& work) {
    uint32 given = 0;
    for (; given < helpers; ++given) {
        // The task (the crew and a copy of `work`) needs memory of its own; without it no more
        // helpers are started, and those already started go on: the caller waits for them, so
        // nothing may leave here by throwing while they use its frame.
        bool taken = false;
        try {
            taken = JNRunOnWorker([crew, work] {
                {
                    std::lock_guard<std::mutex> lock(crew->mutex);
                    if (crew->closed)
                        return;
                    ++crew->running;
                }
                try {
                    work();
                } catch (...) {
                    crew->Fail();
                }
                std::lock_guard<std::mutex> lock(crew->mutex);
                if (--crew->running == 0)
                    crew->changed.notify_all();
            });
        } catch (const std::bad_alloc&) {
        }
        if (!taken)
            break;
    }
    return given;
}
