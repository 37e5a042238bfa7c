#include "util/system/random/jn_random_super.h"

#include <atomic>
#include <cmath>

namespace {

constexpr uint32 kN = cJNRandomSuper::kStateWords;
constexpr uint32 kM = 397;
constexpr uint32 kMatrixA = 0x9908B0DFu;
constexpr uint32 kUpperMask = 0x80000000u;
constexpr uint32 kLowerMask = 0x7FFFFFFFu;

// Shared by every generator of the program. Atomic only so that seeding on two threads is not a
// data race; the order of the calls is not otherwise guarded.
std::atomic<uint32> gHashCalls{0};

inline uint32 Twist(uint32 u, uint32 v, uint32 m) {
    const uint32 y = (u & kUpperMask) | (v & kLowerMask);
    return m ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

uint32 FoldBytes(uint32 v) {
    uint32 h = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        h = h * 257u + ((v >> shift) & 0xFFu);
    return h;
}

} // namespace

cJNRandomSuper::cJNRandomSuper(uint32 seed) {
    mNext = 0;
    mLeft = kStateWords;
    Seed(seed);
}

uint32 cJNRandomSuper::Hash(int32 t, int32 c) {
    const uint32 h1 = FoldBytes(static_cast<uint32>(t)) + gHashCalls.fetch_add(1, std::memory_order_relaxed);
    const uint32 h2 = FoldBytes(static_cast<uint32>(c));
    return h1 ^ h2;
}

void cJNRandomSuper::Seed(uint32 seed) {
    if (seed == kJNRandomSeedFromClock)
        seed =
            Hash(static_cast<int32>(JNRandomCalendarSeconds()), static_cast<int32>(JNRandomProcessorTicks()));
    uint32 x = seed | 1u;
    for (uint32 i = 0; i < kN; ++i) {
        mState[i] = (x & 0xFFFF0000u) | ((x * 69069u) >> 16);
        x = (x * 69069u + 1u) * 69069u + 1u;
    }
    Reload();
}

void cJNRandomSuper::Reload() {
    uint32 k = 0;
    for (; k < kN - kM; ++k)
        mState[k] = Twist(mState[k], mState[k + 1], mState[k + kM]);
    for (; k < kN - 1; ++k)
        mState[k] = Twist(mState[k], mState[k + 1], mState[k + kM - kN]);
    mState[kN - 1] = Twist(mState[kN - 1], mState[0], mState[kM - 1]);
    mNext = 0;
    mLeft = kStateWords;
}

uint32 cJNRandomSuper::RandomUint32WeightedChoice(uint32 n, const double* weights) {
    if (n < 2)
        return 0;
    double total = 0.0;
    for (uint32 i = 0; i < n; ++i) {
        if (weights[i] > 0.0)
            total += weights[i];
    }
    if (total == 0.0)
        return RandomUint32Uniform(n);
    // Weights whose sum passes the largest double are all scaled down by the same power of two,
    // which keeps their ratios; the sum of fewer than 2^32 of them then stays finite.
    double scale = 1.0;
    bool infinite = false;
    if (std::isinf(total)) {
        scale = 0x1p-33;
        total = 0.0;
        for (uint32 i = 0; i < n; ++i) {
            if (weights[i] > 0.0)
                total += weights[i] * scale;
        }
        // An infinite weight outweighs every finite one: the infinite ones share the choice
        // evenly (drawn against infinity, the finite weights before them would take it).
        if (std::isinf(total)) {
            infinite = true;
            total = 0.0;
            for (uint32 i = 0; i < n; ++i)
                total += std::isinf(weights[i]) && weights[i] > 0.0 ? 1.0 : 0.0;
        }
    }
    double r = RandomDoubleRangeUniform(0.0, total);
    uint32 lastPositive = 0;
    for (uint32 i = 0; i < n; ++i) {
        if (!(weights[i] > 0.0) || (infinite && !std::isinf(weights[i])))
            continue;
        const double weight = infinite ? 1.0 : weights[i] * scale;
        if (r < weight)
            return i;
        r -= weight;
        lastPositive = i;
    }
    // Rounding in the subtractions can leave r just above the last weight: that weight wins, never a
    // trailing entry whose weight is 0 or less.
    return lastPositive;
}

bool cJNRandomSuper::SetState(const uint32 (&words)[kStateWords], int32 left) {
    if (left < 0 || left > static_cast<int32>(kStateWords))
        return false;
    for (uint32 i = 0; i < kN; ++i)
        mState[i] = words[i];
    mLeft = left;
    mNext = kStateWords - static_cast<uint32>(left);
    return true;
}

void cJNRandomSuper::SaveState(uint8* out) const {
    for (uint32 i = 0; i < kN; ++i)
        store_le32(out + 4 * i, mState[i]);
    store_le32(out + 4 * kN, static_cast<uint32>(mLeft));
}

bool cJNRandomSuper::LoadState(const uint8* in, uint32 size) {
    if (in == nullptr || size < kStateBytes)
        return false;
    const int32 left = static_cast<int32>(load_le32(in + 4 * kN));
    if (left < 0 || left > static_cast<int32>(kStateWords))
        return false;
    uint32 words[kStateWords];
    for (uint32 i = 0; i < kN; ++i)
        words[i] = load_le32(in + 4 * i);
    return SetState(words, left);
}
