#pragma once
// Undoes a test's change to process-wide state (a clock, a hook, a folder, a seed) when the scope
// ends, however it ends. A failed ASSERT returns from the test body at once, so a restore written as
// the body's last line would be skipped, and the change would stay for every later test of the
// program: one failure would make unrelated tests fail, or pass by luck.
//
//     platform::SetMonotonicClock(&FakeNow);
//     const AtScopeEnd realClock([] { platform::SetMonotonicClock(nullptr); });
#include <utility>

template <class Undo>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Undo undo) : mUndo(std::move(undo)) {}
    ~AtScopeEnd() { mUndo(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Undo mUndo;
};
