// The system's futex on a 32-bit word of this process, called inline: the recursive lock sleeps and
// wakes through it, and a call here costs what the system call costs.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

// Sleeps while `*word` holds `expected` (returns at once when it does not), until a wake-up on the
// word or a signal; the caller looks at the word again either way.
inline void FutexWait(uint32_t* word, uint32_t expected) {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// Wakes one thread sleeping on `word`, if any.
inline void FutexWakeOne(uint32_t* word) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace platform
