// The sim grid: a map of one value of T per tract laid over the whole city, and the object that
// saves and loads it with the city.
//
// The grid takes its extent from the city when its tract size is set; the tract size is a power of
// two and a cell maps to its tract by shifting its coordinates. Each row is one contiguous vector
// of values, rows indexed by the X tract. The ten element types are instantiated once, in
// vx9_sim_grid.cpp; the small accessors are here so that an owner holding the class itself pays no
// call for them.
//
// Stored form (version 1): u16 version, u8 initialised flag, u32 type tag, u32 instance id, s32
// tract size, s32 tract shift, s32 tract counts X and Z, float32 tract widths X and Z and their
// reciprocals, then the values X-major. Read checks the version, the tag, the size and shift, the
// counts against the city (or the largest city when there is none) and the stream's length before
// it allocates anything, and changes the grid only when the whole body was good.
#pragma once

#include "city/grid/vx9_sim_grid_interface.h"
#include "util/io/kw_stream.h"

struct tVX9CityCellExtent;

template <typename T> class cVX9SimGrid final : public cIVX9SimGrid<T>, public cIKWSerializable {
public:
    using typename cIVX9SimGrid<T>::tRows;

    static constexpr uint16 kVersion = 1;

    // `typeTag` is the class id the grid reports and saves.
    explicit cVX9SimGrid(uint32 typeTag) : mTypeTag(typeTag) {}
    ~cVX9SimGrid() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override {
        mInitialised = true;
        return true;
    }
    bool Shutdown() override {
        mInitialised = false;
        return true;
    }
    bool IsInitialised() const { return mInitialised; }

    uint32 GetInstanceID() const override { return mInstanceID; }
    void SetInstanceID(uint32 id) override { mInstanceID = id; }

    T GetCellValue(int32 x, int32 z) const override {
        return GetTractValue(x >> mTractShift, z >> mTractShift);
    }
    T GetAverageValueInCellRect(int32 x, int32 z, int32 width, int32 height) const override;

    // Reads the extent from the city; outside a city the grid gets no tracts.
    void SetTractSize(int32 size) override;
    // Sizes the grid over the given extent, whatever its current size; for owners outside a city.
    void SetTractSize(int32 size, const tVX9CityCellExtent& extent);
    int32 GetTractSize() const override { return mTractSize; }
    int32 GetTractShift() const override { return mTractShift; }
    int32 GetTractCountX() const override { return mTractCountX; }
    int32 GetTractCountZ() const override { return mTractCountZ; }
    float GetTractWidthX() const override { return mTractWidthX; }
    float GetTractWidthZ() const override { return mTractWidthZ; }
    float GetOneOverTractWidthX() const override { return mOneOverTractWidthX; }
    float GetOneOverTractWidthZ() const override { return mOneOverTractWidthZ; }

    bool TractIsInBounds(int32 tx, int32 tz) const override {
        return static_cast<uint32>(tx) < static_cast<uint32>(mTractCountX) &&
               static_cast<uint32>(tz) < static_cast<uint32>(mTractCountZ);
    }
    void PositionToTract(float x, float z, int32& tx, int32& tz) const override;
    void TractCornerToPosition(int32 tx, int32 tz, float& x, float& z) const override {
        x = static_cast<float>(tx) * mTractWidthX;
        z = static_cast<float>(tz) * mTractWidthZ;
    }
    void TractCenterToPosition(int32 tx, int32 tz, float& x, float& z) const override {
        x = (static_cast<float>(tx) + 0.5f) * mTractWidthX;
        z = (static_cast<float>(tz) + 0.5f) * mTractWidthZ;
    }

    T GetTractValue(int32 tx, int32 tz) const override {
        return TractIsInBounds(tx, tz) ? mRows[static_cast<uint32>(tx)][static_cast<uint32>(tz)] : T{};
    }
    T GetAverageValueInTractRect(int32 tx, int32 tz, int32 width, int32 height) const override;
    const tRows* GetGridData() const override { return &mRows; }
    void SetTractValue(int32 tx, int32 tz, T value) override {
        if (TractIsInBounds(tx, tz))
            mRows[static_cast<uint32>(tx)][static_cast<uint32>(tz)] = value;
    }
    void SetTractValues(T value) override;
    tRows* GetGridData() override { return &mRows; }

    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return mTypeTag; }

private:
    void Resize(int32 countX, int32 countZ);

    bool mInitialised = false;
    uint32 mRefCount = 0;
    uint32 mTypeTag;
    uint32 mInstanceID = 0;
    int32 mTractSize = 0;
    int32 mTractShift = 0;
    int32 mTractCountX = 0;
    int32 mTractCountZ = 0;
    float mTractWidthX = 0.0f;
    float mTractWidthZ = 0.0f;
    float mOneOverTractWidthX = 0.0f;
    float mOneOverTractWidthZ = 0.0f;
    tRows mRows;
};

extern template class cVX9SimGrid<uint8>;
extern template class cVX9SimGrid<int8>;
extern template class cVX9SimGrid<uint16>;
extern template class cVX9SimGrid<int16>;
extern template class cVX9SimGrid<uint32>;
extern template class cVX9SimGrid<int32>;
extern template class cVX9SimGrid<uint64>;
extern template class cVX9SimGrid<int64>;
extern template class cVX9SimGrid<float>;
extern template class cVX9SimGrid<double>;
