// The terrain in a saved city: its object body (version 2 and a reference to its view) and five kinds
// of records of its own in group 0xe98f9525: the grid description (misc), the sea level, the
// altitudes, the vertex flags and the four edge altitude lists, which neighbouring cities read to
// match their edges. The same records in a separate segment keep an obliterated city's landscape.
//
// The sea level has a record of its own (the misc type, instance 4: u16 version 1, f32 level), so
// that the grid description keeps its layout: a file without it (an earlier build's) loads with the
// tuned sea level, and a build that does not know it loads the rest as before.
//
// The surface water (lakes filled by rain, springs, the erosion's working values) is kept the same
// way, in the misc type's instance 5: u16 version 1, u32 vertex count, then for each vertex in
// vertex order eight f32 (depth, spring output, the two flow values, the velocity's x, y and z,
// sediment). A file without it (an earlier build's) or with a damaged one loads its ground with the
// water at the sea level, which is what those builds did on every load. The water goes to the
// surface water after it has reset itself at its start, which follows the terrain's.
//
// Records are outside input (a damaged or hostile file, a neighbour's file). The reader therefore:
// - takes grid sizes only between 2 and 4097 vertices a side and reads a vertex array only when the
//   record holds exactly as many values as the grid has vertices (checked before anything is
//   allocated);
// - reads everything into a holding grid first, and the terrain takes it at Init only when its size
//   is the city's (cells + 1 a side); anything else leaves a new terrain made as for a new city;
// - refuses an altitude that is not a number, holds one past what the ground can be
//   (kLNDMaxAltitude either way, which nothing the game does goes beyond) at that limit, and refuses
//   an edge list whose count is not the one the caller expects;
// - takes the water only when its count is the grid's and the record holds exactly that many
//   vertices' values, each a number (a depth held within twice kLNDMaxAltitude either way).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "terrain/lnd_terrain.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

constexpr uint16 kMiscVersion = 2;
constexpr uint16 kAltitudeVersion = 2;
constexpr uint16 kFlagsVersion = 1;
constexpr uint16 kEdgeVersion = 1;
constexpr uint32 kMiscInstance = 3;
constexpr uint32 kAltitudeInstance = 1;
constexpr uint32 kFlagsInstance = 2;
constexpr uint16 kSeaLevelVersion = 1;
constexpr uint32 kSeaLevelInstance = 4;
constexpr uint32 kMaxVertexSide = kLNDMaxCellCount + 1;
constexpr uint16 kWaterVersion = 1;
constexpr uint32 kWaterFields = 8;
constexpr float kMaxWaterDepth = 2.0f * kLNDMaxAltitude;

void PackWater(const cLNDSurfaceWater::tWaterInfo& w, float* out) {
    const float values[kWaterFields] = {w.depth,      w.springFlow, w.flow[0],   w.flow[1],
                                        w.velocity.x, w.velocity.y, w.velocity.z, w.sediment};
    std::copy(values, values + kWaterFields, out);
}

void UnpackWater(const float* in, cLNDSurfaceWater::tWaterInfo& w) {
    w.depth = in[0];
    w.springFlow = in[1];
    w.flow[0] = in[2];
    w.flow[1] = in[3];
    w.velocity = tLNDVector3{in[4], in[5], in[6]};
    w.sediment = in[7];
}

// The water record's values for `total` vertices, or false (nothing is taken) when the record is of
// another version, holds another count, is cut short or too long, or holds a value that is no number.
bool ReadWater(cVX9AutoLoadStream& record, uint32 total, std::vector<float>& out) {
    if (!record.IsOpen() || record.GetVersion() != kWaterVersion)
        return false;
    cIKWIStream& in = *record.GetStream();
    uint32 count = 0;
    if (!in.GetUint32(count) || count != total || !in.CheckCount(count, kWaterFields * 4) ||
        in.GetAvailable() != uint64(count) * kWaterFields * 4)
        return false;
    const size_t values = size_t(count) * kWaterFields;
    std::vector<uint8> bytes(values * 4);
    if (values != 0 && !in.GetVoid(bytes.data(), static_cast<uint32>(bytes.size())))
        return false;
    std::vector<float> water(values);
    for (size_t i = 0; i < values; ++i) {
        const uint32 bits = load_le32(&bytes[i * 4]);
        std::memcpy(&water[i], &bits, 4);
        if (!std::isfinite(water[i]))
            return false;
    }
    for (size_t i = 0; i < values; i += kWaterFields)
        water[i] = std::clamp(water[i], -kMaxWaterDepth, kMaxWaterDepth);
    out = std::move(water);
    return true;
}

// The segment behind a saved-city stream, or null.
template <typename tStream, typename tFace> cIKWPersistDBSegment* SegmentBehind(tStream& stream, uint32 iid) {
    cJNAutoRefCount<tFace> face;
    if (!stream.QueryInterface(iid, face.AsPPVoidParam()) || !face)
        return nullptr;
    cIVX9DBSegment* segment = face->GetSegment();
    return segment ? segment->AsIKWPersistDBSegment() : nullptr;
}

bool ReadFloats(cIKWIStream& in, std::vector<float>& out, uint32 count) {
    if (!in.CheckCount(count, 4) || in.GetAvailable() != uint64(count) * 4)
        return false;
    std::vector<uint8> bytes(size_t(count) * 4);
    if (count != 0 && !in.GetVoid(bytes.data(), count * 4))
        return false;
    out.resize(count);
    for (uint32 i = 0; i < count; ++i) {
        const uint32 bits = load_le32(&bytes[size_t(i) * 4]);
        std::memcpy(&out[i], &bits, 4);
        // Ground past what the terrain draws and measures (a city saved by a build that let a
        // plug-in's height limits go further) is held at the limit, so the city keeps its ground;
        // a value that is no number is damage.
        if (!std::isfinite(out[i]))
            return false;
        out[i] = std::clamp(out[i], -kLNDMaxAltitude, kLNDMaxAltitude);
    }
    return true;
}

bool WriteFloats(cIKWOStream& out, const float* values, size_t count, size_t stride) {
    std::vector<uint8> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32 bits = 0;
        std::memcpy(&bits, &values[i * stride], 4);
        store_le32(&bytes[i * 4], bits);
    }
    return count == 0 || out.SetVoid(bytes.data(), static_cast<uint32>(bytes.size()));
}

} // namespace

bool cLNDTerrain::SaveMiscTerrainData(cIKWPersistDBSegment* segment) const {
    cVX9AutoSaveStream record(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kMiscInstance, kMiscVersion);
    if (!record.IsOpen())
        return false;
    cIKWOStream& out = *record.GetStream();
    out.SetUint32(static_cast<uint32>(mVertexCountX));
    out.SetUint32(static_cast<uint32>(mVertexCountZ));
    out.SetSint32(mTerrainType);
    out.SetFloat32(mMinHeight);
    out.SetFloat32(mMaxHeight);
    out.SetFloat32(mMaxNormalHeight);
    return !out.GetError() && record.Close();
}

bool cLNDTerrain::SaveSeaLevel(cIKWPersistDBSegment* segment) const {
    cVX9AutoSaveStream record(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kSeaLevelInstance,
                              kSeaLevelVersion);
    if (!record.IsOpen())
        return false;
    record.GetStream()->SetFloat32(mSeaLevel);
    return !record.GetStream()->GetError() && record.Close();
}

bool cLNDTerrain::SaveAltitudes(cIKWPersistDBSegment* segment) const {
    cVX9AutoSaveStream record(segment, kLNDAltitudeRecordType, kLNDTerrainRecordGroup, kAltitudeInstance,
                              kAltitudeVersion);
    if (!record.IsOpen())
        return false;
    const bool ok = mVertices.empty() ||
                    WriteFloats(*record.GetStream(), &mVertices[0].altitude, mVertices.size(),
                                sizeof(tLNDVertexInfo) / sizeof(float));
    return ok && !record.GetStream()->GetError() && record.Close();
}

bool cLNDTerrain::SaveVertexProperties(cIKWPersistDBSegment* segment) const {
    cVX9AutoSaveStream record(segment, kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, kFlagsInstance,
                              kFlagsVersion);
    if (!record.IsOpen())
        return false;
    std::vector<uint8> bytes(mVertices.size() * 2);
    for (size_t i = 0; i < mVertices.size(); ++i)
        store_le16(&bytes[i * 2], mVertices[i].flags);
    const bool ok = bytes.empty() || record.GetStream()->SetVoid(bytes.data(), static_cast<uint32>(bytes.size()));
    return ok && !record.GetStream()->GetError() && record.Close();
}

bool cLNDTerrain::SaveEdgeAltitudes(int32 edge, cIKWPersistDBSegment* segment) const {
    cVX9AutoSaveStream record(segment, kLNDAltitudeRecordType, kLNDTerrainRecordGroup,
                              kLNDEdgeRecordFirstInstance + static_cast<uint32>(edge), kEdgeVersion);
    if (!record.IsOpen())
        return false;
    cIKWOStream& out = *record.GetStream();
    const bool column = edge == 0 || edge == 2;
    const int32 count = mVertices.empty() ? 0 : column ? mVertexCountZ : mVertexCountX;
    out.SetUint32(static_cast<uint32>(count));
    std::vector<float> values(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        const int32 x = edge == 0 ? 0 : edge == 2 ? mCellCountX : i;
        const int32 z = edge == 1 ? 0 : edge == 3 ? mCellCountZ : i;
        values[i] = mVertices[GetVertIndex(x, z)].altitude;
    }
    return WriteFloats(out, values.data(), values.size(), 1) && !out.GetError() && record.Close();
}

bool cLNDTerrain::SaveSurfaceWater(cIKWPersistDBSegment* segment) const {
    // Water that does not cover the grid (a surface water not started) is not kept: the load then
    // resets it to the sea level, as it would have been.
    if (!mSurfaceWater || mSurfaceWater->Records().size() != mVertices.size())
        return true;
    cVX9AutoSaveStream record(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kLNDSurfaceWaterRecordInstance,
                              kWaterVersion);
    if (!record.IsOpen())
        return false;
    cIKWOStream& out = *record.GetStream();
    const std::vector<cLNDSurfaceWater::tWaterInfo>& records = mSurfaceWater->Records();
    out.SetUint32(static_cast<uint32>(records.size()));
    std::vector<float> values(records.size() * kWaterFields);
    for (size_t i = 0; i < records.size(); ++i)
        PackWater(records[i], &values[i * kWaterFields]);
    return WriteFloats(out, values.data(), values.size(), 1) && !out.GetError() && record.Close();
}

bool cLNDTerrain::Save(cIKWPersistDBSegment* segment) const {
    if (!segment)
        return false;
    const bool ok = SaveGround(segment);
    return mVertices.empty() ? ok : SaveSurfaceWater(segment) && ok;
}

bool cLNDTerrain::SaveGround(cIKWPersistDBSegment* segment) const {
    if (!segment)
        return false;
    // A terrain that never had ground (a city without a size) has nothing to keep.
    if (mVertices.empty())
        return true;
    bool ok = SaveMiscTerrainData(segment);
    ok = SaveSeaLevel(segment) && ok;
    ok = SaveAltitudes(segment) && ok;
    ok = SaveVertexProperties(segment) && ok;
    for (int32 e = 0; e < 4; ++e)
        ok = SaveEdgeAltitudes(e, segment) && ok;
    return ok;
}

bool cLNDTerrain::Load(cIKWPersistDBSegment* segment) {
    mHasLoadedGrid = false;
    mLoadedGrid = tLoadedGrid();
    if (!segment)
        return false;
    tLoadedGrid g;
    {
        cVX9AutoLoadStream misc(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kMiscInstance);
        if (!misc.IsOpen())
            return false;
        cIKWIStream& in = *misc.GetStream();
        if (!in.GetUint32(g.vertexCountX) || !in.GetUint32(g.vertexCountZ) || !in.GetSint32(g.terrainType) ||
            !in.GetFloat32(g.minHeight) || !in.GetFloat32(g.maxHeight) || !in.GetFloat32(g.maxNormalHeight))
            return false;
        if (g.vertexCountX < 2 || g.vertexCountZ < 2 || g.vertexCountX > kMaxVertexSide ||
            g.vertexCountZ > kMaxVertexSide) {
            MacDebug::MessageToConsole("cLNDTerrain: a saved terrain of %u x %u vertices is refused", g.vertexCountX,
                                       g.vertexCountZ);
            return false;
        }
        if (misc.GetVersion() < 2 && g.terrainType >= 1)
            g.terrainType = 0;
        if (g.terrainType < 0 || g.terrainType > 1)
            g.terrainType = 0;
    }
    {
        // A sea level that is missing or damaged leaves the tuned one; the ground loads all the same.
        cVX9AutoLoadStream sea(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kSeaLevelInstance);
        float level = 0;
        if (sea.IsOpen() && sea.GetVersion() == kSeaLevelVersion && sea.GetStream()->GetAvailable() == 4 &&
            sea.GetStream()->GetFloat32(level) && std::isfinite(level)) {
            g.seaLevel = level;
            g.hasSeaLevel = true;
        }
    }
    const uint32 total = g.vertexCountX * g.vertexCountZ;
    {
        cVX9AutoLoadStream altitudes(segment, kLNDAltitudeRecordType, kLNDTerrainRecordGroup, kAltitudeInstance);
        if (!altitudes.IsOpen() || altitudes.GetVersion() != kAltitudeVersion ||
            !ReadFloats(*altitudes.GetStream(), g.altitudes, total))
            return false;
    }
    {
        cVX9AutoLoadStream flags(segment, kLNDVertexFlagsRecordType, kLNDTerrainRecordGroup, kFlagsInstance);
        if (flags.IsOpen() && flags.GetVersion() == kFlagsVersion) {
            cIKWIStream& in = *flags.GetStream();
            if (in.CheckCount(total, 2) && in.GetAvailable() == uint64(total) * 2) {
                std::vector<uint8> bytes(size_t(total) * 2);
                if (in.GetVoid(bytes.data(), total * 2)) {
                    g.flags.resize(total);
                    for (uint32 i = 0; i < total; ++i)
                        g.flags[i] = load_le16(&bytes[size_t(i) * 2]);
                    g.hasFlags = true;
                }
            }
        }
    }
    {
        // Water that is missing or damaged leaves the water at the sea level; the ground loads all
        // the same.
        cVX9AutoLoadStream water(segment, kLNDMiscRecordType, kLNDTerrainRecordGroup, kLNDSurfaceWaterRecordInstance);
        if (water.IsOpen() && !ReadWater(water, total, g.water))
            MacDebug::MessageToConsole("cLNDTerrain: the saved surface water is damaged; the water is reset to the "
                                       "sea level");
    }
    mLoadedGrid = std::move(g);
    mHasLoadedGrid = true;
    return mLoadedGrid.hasFlags;
}

bool cLNDTerrain::LoadObliterated(cIKWPersistDBSegment* segment) {
    const bool ok = Load(segment);
    mLoadedGrid.water.clear();
    return ok;
}

bool cLNDTerrain::RestoreLoadedWater(cLNDSurfaceWater& water) {
    std::vector<float> values = std::move(mLoadedWater);
    mLoadedWater.clear();
    std::vector<cLNDSurfaceWater::tWaterInfo>& records = water.Records();
    if (values.empty() || values.size() != records.size() * kWaterFields ||
        records.size() != static_cast<size_t>(mVertexTotal))
        return false;
    for (size_t i = 0; i < records.size(); ++i)
        UnpackWater(&values[i * kWaterFields], records[i]);
    return true;
}

bool cLNDTerrain::LoadEdgeAltitudes(int32 edge, cIKWPersistDBSegment* segment, std::vector<float>& out,
                                    uint32 expected) {
    if (!segment || edge < 0 || edge > 3 || expected > kMaxVertexSide * 64u)
        return false;
    cVX9AutoLoadStream record(segment, kLNDAltitudeRecordType, kLNDTerrainRecordGroup,
                              kLNDEdgeRecordFirstInstance + static_cast<uint32>(edge));
    if (!record.IsOpen() || record.GetVersion() != kEdgeVersion)
        return false;
    cIKWIStream& in = *record.GetStream();
    uint32 count = 0;
    if (!in.GetUint32(count) || count != expected)
        return false;
    return ReadFloats(in, out, count);
}

bool cLNDTerrain::SaveObliterated(cIKWPersistDBSegment* segment) {
    // What stays of an obliterated city's ground: its cliffs and shores (every other bit, 0xffe7, goes).
    // Its water is not kept: the landscape is taken up by a new city, whose water starts at the sea.
    for (tLNDVertexInfo& v : mVertices)
        v.flags &= static_cast<uint16>(~0xFFE7u);
    return SaveGround(segment);
}

bool cLNDTerrain::Write(cIKWOStream& stream) const {
    if (stream.GetError())
        return false;
    stream.SetUint16(kBodyVersion);
    const bool reference = VX9WriteKWSerializable(stream, mView);
    if (cIKWPersistDBSegment* segment =
            SegmentBehind<cIKWOStream, cIVX9DBSegmentOStream>(stream, kIVX9DBSegmentOStreamIID))
        return Save(segment) && reference && !stream.GetError();
    return reference && !stream.GetError();
}

bool cLNDTerrain::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (stream.GetError() || !stream.GetUint16(version) || version >= 3)
        return false;
    cILNDTerrainView* view = nullptr;
    if (!VX9ReadKWSerializable(stream, kILNDTerrainViewIID, reinterpret_cast<void**>(&view), false))
        return false;
    if (view) {
        SetView(view);
        mViewPresent = false; // it is started once the city is up
        view->Release();
    }
    cIKWPersistDBSegment* segment = SegmentBehind<cIKWIStream, cIVX9DBSegmentIStream>(stream, kIVX9DBSegmentIStreamIID);
    // Without its records the terrain had no ground to keep: a new one is made at Init. Records that
    // are there but damaged refuse the terrain, and with it the city: a city opened with a new ground
    // in place of its own would lose that ground the next time it is saved. The same holds for a
    // ground whose first record is gone while its heights or flags are still there.
    const auto has = [segment](uint32 type, uint32 instance) {
        return segment->TestForRecord(cKWPersistResourceKey(type, kLNDTerrainRecordGroup, instance));
    };
    if (segment && !has(kLNDMiscRecordType, kMiscInstance) && !has(kLNDAltitudeRecordType, kAltitudeInstance) &&
        !has(kLNDVertexFlagsRecordType, kFlagsInstance))
        return true;
    if (!Load(segment)) {
        MacDebug::MessageToConsole("cLNDTerrain: the saved terrain records are missing or damaged");
        return false;
    }
    return true;
}
