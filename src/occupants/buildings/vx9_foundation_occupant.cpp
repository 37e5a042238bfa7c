#include "occupants/buildings/vx9_foundation_occupant.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "occupants/filters/vx9_occupant_filter.h"

cVX9FoundationOccupant::cVX9FoundationOccupant() : tVX9LotOccupant(kVX9OccupantTypeFoundation) {}

bool cVX9FoundationOccupant::SetSize(const float* size3) {
    std::copy(size3, size3 + 3, mSize);
    return true;
}

void cVX9FoundationOccupant::GetPosition(float out[3]) const {
    std::copy(mPosition, mPosition + 3, out);
}

void cVX9FoundationOccupant::SetPosition(const float in[3]) {
    std::copy(in, in + 3, mPosition);
}

void cVX9FoundationOccupant::GetBoundingBox(float min[3], float max[3]) const {
    min[0] = mPosition[0] - mSize[0] * 0.5f;
    min[1] = mPosition[1] - mSize[1];
    min[2] = mPosition[2] - mSize[2] * 0.5f;
    max[0] = mPosition[0] + mSize[0] * 0.5f;
    max[1] = mPosition[1];
    max[2] = mPosition[2] + mSize[2] * 0.5f;
}

bool cVX9FoundationOccupant::Write(cIKWOStream& stream) const {
    if (!WriteHead(stream, kStoredVersion))
        return false;
    stream.SetUint32(mFoundationType);
    stream.SetFloat32(mMaxHeight);
    for (float v : mPosition)
        stream.SetFloat32(v);
    for (float v : mSize)
        stream.SetFloat32(v);
    stream.SetSint8(mUsage);
    stream.SetSint8(mOrientation);
    return !stream.GetError();
}

bool cVX9FoundationOccupant::Read(cIKWIStream& stream) {
    // A failed occupant record fails the whole read.
    if (!ReadHead(stream, kStoredVersion))
        return false;
    uint32 type = 0;
    float maxHeight = 0.0f, position[3] = {}, size[3] = {};
    int8 usage = 0, orientation = 0;
    bool ok = stream.GetUint32(type) && stream.GetFloat32(maxHeight);
    for (float& v : position)
        ok = ok && stream.GetFloat32(v);
    for (float& v : size)
        ok = ok && stream.GetFloat32(v);
    ok = ok && stream.GetSint8(usage) && stream.GetSint8(orientation);
    if (!ok || stream.GetError())
        return false;
    mFoundationType = type;
    mMaxHeight = maxHeight;
    std::copy(position, position + 3, mPosition);
    std::copy(size, size + 3, mSize);
    mUsage = usage;
    mOrientation = ClampOrientation(orientation);
    return true;
}

uint32 cVX9FoundationOccupant::GetKWCLSID() const {
    return kVX9FoundationOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9FoundationOccupant() {
    return static_cast<cIVX9Occupant*>(new cVX9FoundationOccupant);
}

uint32 KWCOM_cVX9FoundationOccupantCLSID() {
    return kVX9FoundationOccupantCLSID;
}
