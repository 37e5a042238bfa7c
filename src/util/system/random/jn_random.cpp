#include "util/system/random/jn_random.h"

#include <bit>
#include <cmath>

namespace {

constexpr uint32 kDoubleFixedPoint = 0x80000000u;

uint32 NonZero(uint32 seed) {
    return seed != 0 ? seed : cJNRandom::kFallbackSeed;
}

} // namespace

cJNRandom::cJNRandom(uint32 seed) {
    Seed(seed);
    mHasSavedGaussian = 0;
}

void cJNRandom::Seed(uint32 seed) {
    if (seed == kJNRandomSeedFromClock) {
        const uint32 c = JNRandomProcessorTicks();
        // A clock seed of 0 would leave the double generator at 0 for ever.
        seed = NonZero(JNRandomCalendarSeconds() ^ (c | (c << 16)));
    }
    mState = seed;
    mDoubleState = seed;
}

int32 cJNRandom::RandomSint32RangeGaussianFast(int32 low, int32 high) {
    uint64 sum = RandomUint32Uniform();
    sum += RandomUint32Uniform();
    sum += RandomUint32Uniform();
    sum += RandomUint32Uniform();
    const uint64 mean = (sum + 2) >> 2;
    const uint32 span = static_cast<uint32>(high) - static_cast<uint32>(low);
    return static_cast<int32>(static_cast<uint32>(low) + static_cast<uint32>((mean * span) >> 32));
}

double cJNRandom::RandomDoubleUniform() {
    if (mDoubleState == 0) {
        // The multiplier has no addend, so a zero state must be replaced before the first step.
        mDoubleState = NonZero(JNRandomProcessorTicks());
    } else if (mDoubleState == kDoubleFixedPoint) {
        // 0x80000000 times any odd number stays 0x80000000: every draw would be 0.0 and the
        // Gaussian draw would never find a point inside the circle.
        mDoubleState = kFallbackSeed;
    }
    mDoubleState *= 663608941u;
    // The scaling is done in single precision on purpose: the stored sequences depend on it.
    const float scaled = static_cast<float>(static_cast<int32>(mDoubleState)) * 0x1p-32f;
    return static_cast<double>(scaled) + 0.5;
}

double cJNRandom::RandomDoubleGaussian() {
    if (mHasSavedGaussian != 0) {
        mHasSavedGaussian = 0;
        return mSavedGaussian;
    }
    double u1;
    double u2;
    double s;
    do {
        u1 = 2.0 * RandomDoubleUniform() - 1.0;
        u2 = 2.0 * RandomDoubleUniform() - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    mSavedGaussian = u1 * f;
    mHasSavedGaussian = 1;
    return u2 * f;
}

double cJNRandom::RandomDoubleRangeGaussian(double low, double high) {
    double g = RandomDoubleGaussian() + 3.0;
    if (g >= 6.0)
        g = 5.9999;
    else if (g < 0.0)
        g = 0.0;
    return low + (g * (1.0 / 6.0)) * (high - low);
}

double cJNRandom::RandomDoubleRangeGaussianFast(double low, double high) {
    const double u1 = RandomDoubleUniform();
    const double u2 = RandomDoubleUniform();
    const double u3 = RandomDoubleUniform();
    return low + ((high - low) * (1.0 / 3.0)) * (u3 + (u1 + u2));
}

void cJNRandom::SetState(uint32 state, uint32 doubleState, bool hasSavedGaussian, double savedGaussian) {
    mState = state;
    mDoubleState = doubleState;
    mHasSavedGaussian = hasSavedGaussian ? 1 : 0;
    mSavedGaussian = savedGaussian;
}

void cJNRandom::SaveState(uint8* out) const {
    store_le32(out, mState);
    store_le32(out + 4, mDoubleState);
    store_le32(out + 8, static_cast<uint32>(mHasSavedGaussian));
    store_le64(out + 12, std::bit_cast<uint64>(mSavedGaussian));
}

bool cJNRandom::LoadState(const uint8* in, uint32 size) {
    if (in == nullptr || size < kStateBytes)
        return false;
    const uint32 flag = load_le32(in + 8);
    if (flag > 1)
        return false;
    SetState(load_le32(in), load_le32(in + 4), flag == 1, std::bit_cast<double>(load_le64(in + 12)));
    return true;
}
