// The small, fast random generator: a 32-bit linear congruential generator for the integer draws,
// a separate multiplicative generator for the double draws, and Gaussian draws by the polar method.
//
// The sequences are part of the saved-city format: the same seed always gives the same values, and
// a generator restored from its saved state carries on exactly where it stopped.
#pragma once

#include "ground/types.h"
#include "util/system/random/jn_random_clock.h"

class cJNRandom {
public:
    // Size of the saved form: state, double state, Gaussian flag (32-bit each) and the saved
    // Gaussian value (64-bit IEEE double), all little-endian, in that order.
    static constexpr uint32 kStateBytes = 20;
    // Taken in place of a seed or a double state that comes out 0 from the clock, where the
    // double generator would stay at 0 for ever, and in place of the double state 0x80000000,
    // which the multiplier never leaves. Odd, so the double generator gets its full period.
    static constexpr uint32 kFallbackSeed = 0x2545F491u;

    // Seeds from the clock.
    cJNRandom() : cJNRandom(kJNRandomSeedFromClock) {}
    explicit cJNRandom(uint32 seed);

    // Sets both state words to `seed` (0xFFFFFFFF: a seed from the clock). A waiting Gaussian value
    // is kept.
    void Seed(uint32 seed);

    uint32 RandomUint32Uniform() {
        const uint64 p = uint64(1103515245u) * mState + 12345u;
        mState = static_cast<uint32>(p);
        return static_cast<uint32>(p >> 16);
    }
    // A value in [0, n); 0 without a draw when n is 0.
    uint32 RandomUint32Uniform(uint32 n) {
        if (n == 0)
            return 0;
        return static_cast<uint32>((uint64(RandomUint32Uniform()) * n) >> 32);
    }
    // A value in [low, high); low when high equals low.
    int32 RandomSint32RangeUniform(int32 low, int32 high) {
        const uint32 span = static_cast<uint32>(high) - static_cast<uint32>(low);
        return static_cast<int32>(static_cast<uint32>(low) + RandomUint32Uniform(span));
    }
    // The mean of four draws mapped onto [low, high): a bell-shaped spread around the middle.
    int32 RandomSint32RangeGaussianFast(int32 low, int32 high);

    // A double in [0, 1] from the double state (1.0 itself can come out). A double state of 0 is
    // first reseeded from the processor-time clock.
    double RandomDoubleUniform();
    double RandomDoubleRangeUniform(double low, double high) {
        return low + (high - low) * RandomDoubleUniform();
    }
    // A standard normal value; each call pair uses one pair of double draws.
    double RandomDoubleGaussian();
    // A normal value with its mean in the middle of the range and a sixth of the range as standard
    // deviation, clipped to [low, low + 0.99998 * (high - low)].
    double RandomDoubleRangeGaussian(double low, double high);
    // The sum of three uniform doubles scaled onto the range.
    double RandomDoubleRangeGaussianFast(double low, double high);

    // State access for the saved-city streams.
    uint32 State() const { return mState; }
    uint32 DoubleState() const { return mDoubleState; }
    bool HasSavedGaussian() const { return mHasSavedGaussian != 0; }
    double SavedGaussian() const { return mSavedGaussian; }
    void SetState(uint32 state, uint32 doubleState, bool hasSavedGaussian, double savedGaussian);

    // Writes the saved form (kStateBytes bytes).
    void SaveState(uint8* out) const;
    // Reads the saved form; false (and the generator unchanged) when `size` is short or the flag
    // word is neither 0 nor 1.
    bool LoadState(const uint8* in, uint32 size);

private:
    uint32 mState = 0;
    uint32 mDoubleState = 0;
    int32 mHasSavedGaussian = 0;
    double mSavedGaussian = 0.0;
};
