// The Mersenne Twister generator (MT19937) with uniform and weighted draws.
//
// Seeding uses the 69069 fill of the 1998 reference code with the seed forced odd, so the
// sequences differ from std::mt19937's for the same seed; the reload and the tempering are the
// standard ones. Sequences are part of the saved-city format.
#pragma once

#include "ground/types.h"
#include "util/system/random/jn_random_clock.h"

class cJNRandomSuper {
public:
    static constexpr uint32 kStateWords = 624;
    // Size of the saved form: the 624 state words, then the count of words left before the next
    // reload, all 32-bit little-endian.
    static constexpr uint32 kStateBytes = (kStateWords + 1) * 4;

    // Seeds from the clock.
    cJNRandomSuper() : cJNRandomSuper(kJNRandomSeedFromClock) {}
    explicit cJNRandomSuper(uint32 seed);

    // Fills the state from `seed` (0xFFFFFFFF: a seed from the clock) and reloads it.
    void Seed(uint32 seed);
    // Mixes a calendar time and a processor-time reading into a seed. A program-wide call counter
    // is added in, so seeds taken within the same second still differ.
    static uint32 Hash(int32 t, int32 c);
    // Computes the next 624 words; the next draw takes the first of them.
    void Reload();

    uint32 RandomUint32Uniform() {
        if (--mLeft < 0) {
            Reload();
            --mLeft;
        }
        uint32 y = mState[mNext++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        return y ^ (y >> 18);
    }
    // A value in [0, n): the high half of the next value times n (a value is drawn even for n = 0).
    uint32 RandomUint32Uniform(uint32 n) {
        return static_cast<uint32>((uint64(RandomUint32Uniform()) * n) >> 32);
    }
    int32 RandomSint32RangeUniform(int32 low, int32 high) {
        const uint32 span = static_cast<uint32>(high) - static_cast<uint32>(low);
        return static_cast<int32>(static_cast<uint32>(low) + RandomUint32Uniform(span));
    }
    // A double in [0, 1) with 32 random bits.
    double RandomDoubleUniform() {
        return 0.5 + static_cast<double>(static_cast<int32>(RandomUint32Uniform())) * 0x1p-32;
    }
    double RandomDoubleRangeUniform(double low, double high) {
        return low + (high - low) * RandomDoubleUniform();
    }
    // An index in [0, n) with probability proportional to weights[i]; weights of 0 or less never
    // win (not even when rounding runs past the last weight). All weights 0 or less: a uniform
    // index. n below 2: 0 without a draw.
    uint32 RandomUint32WeightedChoice(uint32 n, const double* weights);

    // State access for the saved-city streams. `left` is the count of words handed out before the
    // next reload (0 to 624; 0 reloads on the next draw).
    const uint32* StateWords() const { return mState; }
    int32 WordsLeft() const { return mLeft; }
    // False (and the generator unchanged) when `left` is outside 0 to 624.
    bool SetState(const uint32 (&words)[kStateWords], int32 left);

    void SaveState(uint8* out) const;
    // False (and the generator unchanged) when `size` is short or the count is out of range.
    bool LoadState(const uint8* in, uint32 size);

private:
    uint32 mState[kStateWords];
    // Index of the next word to hand out. An index rather than a pointer, so copies stay valid.
    uint32 mNext = 0;
    int32 mLeft = kStateWords;
};
