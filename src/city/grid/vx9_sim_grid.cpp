#include "city/grid/vx9_sim_grid.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "city/grid/city_cell_extent.h"

namespace {

// Each element type's stream operation.
template <typename T> struct tCellStream;
#define VX9_CELL_STREAM(type, name)                                                                          \
    template <> struct tCellStream<type> {                                                                   \
        static bool Put(cIKWOStream& s, type v) { return s.Set##name(v); }                                   \
        static bool Get(cIKWIStream& s, type& v) { return s.Get##name(v); }                                  \
    };
VX9_CELL_STREAM(uint8, Uint8)
VX9_CELL_STREAM(int8, Sint8)
VX9_CELL_STREAM(uint16, Uint16)
VX9_CELL_STREAM(int16, Sint16)
VX9_CELL_STREAM(uint32, Uint32)
VX9_CELL_STREAM(int32, Sint32)
VX9_CELL_STREAM(uint64, Uint64)
VX9_CELL_STREAM(int64, Sint64)
VX9_CELL_STREAM(float, Float32)
VX9_CELL_STREAM(double, Float64)
#undef VX9_CELL_STREAM

// Truncation toward zero into an integer type, saturating at its limits; NaN gives 0.
template <typename I> I TruncateSaturating(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    // 2^bits for unsigned, 2^(bits-1) for signed: the first value past the top, exact in double.
    constexpr double past = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (value <= lo)
        return std::numeric_limits<I>::min();
    if (value >= past)
        return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// The sum of an average: 64 bits hold any sum of values of 32 bits or fewer over a city (added as
// unsigned, read back as signed); 64-bit and floating-point values (each truncated to 64 bits) are
// summed in 128, where no sum of them over a city can wrap.
template <typename T>
using tSum = std::conditional_t<(sizeof(T) < 8 && !std::is_floating_point_v<T>), uint64, __int128>;

template <typename T> double SumAsDouble(tSum<T> sum) {
    if constexpr (std::is_same_v<tSum<T>, uint64>)
        return static_cast<double>(static_cast<int64>(sum));
    else
        return static_cast<double>(sum);
}

// What one value adds to the sum of an average: integers exactly, floating-point values truncated
// toward zero first.
template <typename T> tSum<T> SumTerm(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return TruncateSaturating<int64>(value);
    else if constexpr (sizeof(T) < 8)
        return static_cast<uint64>(static_cast<int64>(value));
    else
        return static_cast<__int128>(value);
}

// The mean converted back to the element type: narrow integers through a 32-bit truncation keeping
// their low bits, wider ones truncated, floats rounded.
template <typename T> T FromMean(double mean) {
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(mean);
    else if constexpr (sizeof(T) < 4)
        return static_cast<T>(TruncateSaturating<int32>(mean));
    else
        return TruncateSaturating<T>(mean);
}

int32 ShiftOfSize(int32 size) {
    int32 shift = 0;
    for (int32 v = size; v > 1; v /= 2)
        ++shift;
    return shift;
}

// Sums rows [x0, x1) by [z0, z1) of tract indices already clipped to the grid.
template <typename T>
tSum<T> SumTracts(const std::vector<std::vector<T>>& rows, int64 x0, int64 x1, int64 z0, int64 z1) {
    tSum<T> sum = 0;
    for (int64 x = x0; x < x1; ++x) {
        const T* row = rows[static_cast<size_t>(x)].data();
        for (int64 z = z0; z < z1; ++z)
            sum += SumTerm(row[z]);
    }
    return sum;
}

} // namespace

template <typename T> bool cVX9SimGrid<T>::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWSerializableIID) {
        *out = static_cast<cIKWSerializable*>(this);
    } else if (iid == kIVX9SimGridIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVX9SimGrid<T>*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

template <typename T> uint32 cVX9SimGrid<T>::Release() {
    if (mRefCount <= 1) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename T>
T cVX9SimGrid<T>::GetAverageValueInCellRect(int32 x, int32 z, int32 width, int32 height) const {
    if (width < 1 || height < 1)
        return T{};
    const int32 s = mTractShift;
    const int64 xLast = static_cast<int64>(x) + width - 1;
    const int64 zLast = static_cast<int64>(z) + height - 1;
    if ((x >> s) == (xLast >> s) && (z >> s) == (zLast >> s))
        return GetTractValue(x >> s, z >> s);

    // Every cell adds its tract's value; cells off the grid add 0 but still count in the divisor.
    // A tract contributes once per cell of the rectangle inside it.
    const int64 x0 = std::max<int64>(x, 0);
    const int64 z0 = std::max<int64>(z, 0);
    const int64 x1 = std::min<int64>(xLast + 1, static_cast<int64>(mTractCountX) << s);
    const int64 z1 = std::min<int64>(zLast + 1, static_cast<int64>(mTractCountZ) << s);
    tSum<T> sum = 0;
    for (int64 cx = x0; cx < x1; ++cx) {
        const T* row = mRows[static_cast<size_t>(cx >> s)].data();
        for (int64 cz = z0; cz < z1; ++cz)
            sum += SumTerm(row[cz >> s]);
    }
    const double area = static_cast<double>(static_cast<int64>(width) * height);
    return FromMean<T>(SumAsDouble<T>(sum) / area);
}

template <typename T>
T cVX9SimGrid<T>::GetAverageValueInTractRect(int32 tx, int32 tz, int32 width, int32 height) const {
    if (width < 1 || height < 1)
        return T{};
    const int64 x0 = std::max<int64>(tx, 0);
    const int64 z0 = std::max<int64>(tz, 0);
    const int64 x1 = std::min<int64>(static_cast<int64>(tx) + width, mTractCountX);
    const int64 z1 = std::min<int64>(static_cast<int64>(tz) + height, mTractCountZ);
    const tSum<T> sum = SumTracts(mRows, x0, x1, z0, z1);
    const double area = static_cast<double>(static_cast<int64>(width) * height);
    return FromMean<T>(SumAsDouble<T>(sum) / area);
}

template <typename T> void cVX9SimGrid<T>::SetTractSize(int32 size) {
    if (size == mTractSize)
        return;
    tVX9CityCellExtent extent; // no city: no cells, standard cell widths
    VX9GetCityCellExtent(extent);
    SetTractSize(size, extent);
}

template <typename T> void cVX9SimGrid<T>::SetTractSize(int32 size, const tVX9CityCellExtent& extent) {
    mTractSize = size;
    mTractShift = ShiftOfSize(size);
    if (size < 1) {
        // No resolution, no tracts; the widths stay 0 rather than dividing by them.
        mTractCountX = mTractCountZ = 0;
        mTractWidthX = mTractWidthZ = mOneOverTractWidthX = mOneOverTractWidthZ = 0.0f;
        Resize(0, 0);
        return;
    }
    mTractCountX = std::max(extent.cellCountX, 0) >> mTractShift;
    mTractCountZ = std::max(extent.cellCountZ, 0) >> mTractShift;
    mTractWidthX = static_cast<float>(size) * extent.cellWidthX;
    mTractWidthZ = static_cast<float>(size) * extent.cellWidthZ;
    mOneOverTractWidthX = mTractWidthX != 0.0f ? 1.0f / mTractWidthX : 0.0f;
    mOneOverTractWidthZ = mTractWidthZ != 0.0f ? 1.0f / mTractWidthZ : 0.0f;
    Resize(mTractCountX, mTractCountZ);
}

template <typename T> void cVX9SimGrid<T>::Resize(int32 countX, int32 countZ) {
    mRows.resize(static_cast<size_t>(countX));
    for (std::vector<T>& row : mRows)
        row.resize(static_cast<size_t>(countZ), T{});
}

template <typename T> void cVX9SimGrid<T>::PositionToTract(float x, float z, int32& tx, int32& tz) const {
    tx = TruncateSaturating<int32>(x * mOneOverTractWidthX);
    tz = TruncateSaturating<int32>(z * mOneOverTractWidthZ);
}

template <typename T> void cVX9SimGrid<T>::SetTractValues(T value) {
    for (std::vector<T>& row : mRows)
        std::fill(row.begin(), row.end(), value);
}

template <typename T> bool cVX9SimGrid<T>::Write(cIKWOStream& stream) const {
    bool ok = stream.SetUint16(kVersion) && stream.SetUint8(mInitialised ? 1 : 0) &&
              stream.SetUint32(mTypeTag) && stream.SetUint32(mInstanceID) && stream.SetSint32(mTractSize) &&
              stream.SetSint32(mTractShift) && stream.SetSint32(mTractCountX) &&
              stream.SetSint32(mTractCountZ) && stream.SetFloat32(mTractWidthX) &&
              stream.SetFloat32(mTractWidthZ) && stream.SetFloat32(mOneOverTractWidthX) &&
              stream.SetFloat32(mOneOverTractWidthZ);
    for (const std::vector<T>& row : mRows) {
        for (size_t z = 0; ok && z < row.size(); ++z)
            ok = tCellStream<T>::Put(stream, row[z]);
    }
    return ok;
}

template <typename T> bool cVX9SimGrid<T>::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    uint8 flag = 0;
    uint32 tag = 0;
    uint32 instance = 0;
    int32 size = 0, shift = 0, countX = 0, countZ = 0;
    float widthX = 0, widthZ = 0, oneOverX = 0, oneOverZ = 0;
    if (!stream.GetUint8(flag) || !stream.GetUint32(tag) || !stream.GetUint32(instance) ||
        !stream.GetSint32(size) || !stream.GetSint32(shift) || !stream.GetSint32(countX) ||
        !stream.GetSint32(countZ) || !stream.GetFloat32(widthX) || !stream.GetFloat32(widthZ) ||
        !stream.GetFloat32(oneOverX) || !stream.GetFloat32(oneOverZ))
        return false;

    // A body of another element type, or with a geometry that no SetTractSize makes, is refused.
    if (tag != mTypeTag || size < 0 || shift != ShiftOfSize(size))
        return false;
    if (!std::isfinite(widthX) || !std::isfinite(widthZ) || !std::isfinite(oneOverX) ||
        !std::isfinite(oneOverZ))
        return false;
    tVX9CityCellExtent city;
    const bool inCity = VX9GetCityCellExtent(city);
    const int32 limitX = (inCity ? city.cellCountX : kVX9MaxCityCellCount) >> shift;
    const int32 limitZ = (inCity ? city.cellCountZ : kVX9MaxCityCellCount) >> shift;
    if (countX < 0 || countZ < 0 || countX > limitX || countZ > limitZ || (size == 0 && (countX | countZ)))
        return false;
    const uint32 cells = static_cast<uint32>(countX) * static_cast<uint32>(countZ);
    if (!stream.CheckCount(cells, sizeof(T)))
        return false;

    tRows rows(static_cast<size_t>(countX), std::vector<T>(static_cast<size_t>(countZ), T{}));
    for (std::vector<T>& row : rows) {
        for (T& value : row) {
            if (!tCellStream<T>::Get(stream, value))
                return false;
        }
    }

    mInitialised = flag != 0;
    mInstanceID = instance;
    mTractSize = size;
    mTractShift = shift;
    mTractCountX = countX;
    mTractCountZ = countZ;
    mTractWidthX = widthX;
    mTractWidthZ = widthZ;
    mOneOverTractWidthX = oneOverX;
    mOneOverTractWidthZ = oneOverZ;
    mRows.swap(rows);
    return true;
}

template class cVX9SimGrid<uint8>;
template class cVX9SimGrid<int8>;
template class cVX9SimGrid<uint16>;
template class cVX9SimGrid<int16>;
template class cVX9SimGrid<uint32>;
template class cVX9SimGrid<int32>;
template class cVX9SimGrid<uint64>;
template class cVX9SimGrid<int64>;
template class cVX9SimGrid<float>;
template class cVX9SimGrid<double>;
