// A call made when a scope is left, however it is left (a return, a throw): puts back a flag or a
// count that the scope changed, or ends a pass it began.
#pragma once

#include <utility>

template <typename F> class cJNScopeExit {
public:
    explicit cJNScopeExit(F f) : mF(std::move(f)) {}
    ~cJNScopeExit() { mF(); }
    cJNScopeExit(const cJNScopeExit&) = delete;
    cJNScopeExit& operator=(const cJNScopeExit&) = delete;

private:
    F mF;
};
