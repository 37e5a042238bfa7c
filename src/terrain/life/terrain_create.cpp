// Making the ground of a new city: from the landscape of an obliterated city, from a grey-scale
// picture (eroded and matched to the neighbours), or flat at the region's base height; and the flat
// building areas a new terrain may be given.
#include <cmath>

#include "app_interface/vx9_app_interface.h"
#include "app_interface/vx9_new_city_specification.h"
#include "city/city/vx9_city_host.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"
#include "imagelib/interfaces/kw_dravo_factory_interface.h"
#include "os/alerts.h"
#include "region/interfaces/vx9_region_seam.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/text/jn_string.h"

namespace {

// The image factory's class, asked for its factory face.
constexpr uint32 kImageFactoryCLSID = 0xA2FFB5D3;
// Grey levels: one byte per pixel.
constexpr int32 kGreyColorType = 2;

// The height-field picture the new-city dialog chose; empty for none.
cJNString NewCityImagePath() {
    if (!QP::spVX9)
        return cJNString();
    const VX9NewCitySpecification* spec = QP::spVX9->GetNewCitySpecification();
    if (!spec)
        return cJNString();
    // The field is fixed-size text: never read past it, terminated or not.
    size_t length = 0;
    while (length < kVX9TerrainFilePathSize && spec->terrainFilePath[length] != '\0')
        ++length;
    return cJNString(spec->terrainFilePath, static_cast<uint32>(length));
}

} // namespace

bool cLNDTerrain::Create() {
    bool made = false;
    if (cIKWPersistDBSegment* segment = VX9CityObliteratedSegment()) {
        made = LoadObliterated(segment) && AdoptLoadedGrid();
        if (!made)
            MacDebug::MessageToConsole("cLNDTerrain: the obliterated city's terrain cannot be read; "
                                       "a flat terrain is made");
        else
            FindMinAndMaxHeights();
        ResetWaterToSeaLevel(CityRect());
    } else if (const cJNString path = NewCityImagePath(); path.Strlen() != 0) {
        made = CreateFromGrayScaleImage(path);
        if (!made) {
            MacDebug::MessageToConsole("cLNDTerrain: the picture \"%s\" cannot be read as a height field; "
                                       "a flat terrain is made",
                                       platform::ConsoleName(path.ToChar()).c_str());
        } else {
            FindMinAndMaxHeights();
            EnsureMinAllowedHeight();
            ResetWaterToSeaLevel(CityRect());
            DoErosion(0, false);
            ResetWaterToSeaLevel(CityRect());
            ReconcileEdgesWithNeighboringCities(false, false, false);
            FindMinAndMaxHeights();
        }
    }
    if (!made) {
        float h = LNDTuning().defaultTerrainHeight;
        int32 base = 0;
        if (cIVX9RegionSeam* region = VX9GetRegionSeam(); region && region->GetBaseTerrainHeight(base))
            h = static_cast<float>(base) * LNDTuning().imageImportScaleFactor;
        for (tLNDVertexInfo& v : mVertices)
            v.altitude = h;
        FindMinAndMaxHeights();
        ResetWaterToSeaLevel(CityRect());
    }
    mLoaded = true;
    return true;
}

bool cLNDTerrain::CreateFromGrayScaleImage(const cJNString& path) {
    cJNAutoRefCount<cIKWDravoFactory> factory;
    cIKWCOM* com = KWCOM();
    if (!com || !com->GetClassObject(kImageFactoryCLSID, kIKWDravoFactoryIID, factory.AsPPVoidParam()) || !factory)
        return false;
    cIKWBuffer* buffer = nullptr;
    if (!factory->LoadFromFile(path, &buffer, kGreyColorType) || !buffer)
        return false;
    return CreateFromGrayScaleImage(buffer);
}

bool cLNDTerrain::CreateFromGrayScaleImage(cIKWBuffer* buffer) {
    if (!buffer)
        return false;
    const uint32 w = buffer->Width(), h = buffer->Height();
    if (w == 0 || h == 0 || mVertices.empty()) {
        buffer->Release();
        return false;
    }
    const float scale = LNDTuning().imageImportScaleFactor;
    const float stepX = static_cast<float>(w) / static_cast<float>(mVertexCountX);
    const float stepZ = static_cast<float>(h) / static_cast<float>(mVertexCountZ);
    float sampleZ = 0.0f;
    for (int32 z = 0; z < mVertexCountZ; ++z, sampleZ += stepZ) {
        const int32 pz = std::min(static_cast<int32>(std::floor(sampleZ)), static_cast<int32>(h) - 1);
        float sampleX = 0.0f;
        for (int32 x = 0; x < mVertexCountX; ++x, sampleX += stepX) {
            const int32 px = std::min(static_cast<int32>(std::floor(sampleX)), static_cast<int32>(w) - 1);
            const uint8 grey = static_cast<uint8>(buffer->GetPixel(px, pz) & 0xFF);
            mVertices[GetVertIndex(x, z)].altitude = static_cast<float>(grey) * scale;
        }
    }
    buffer->Release();
    mCreatedFromImage = true;
    return true;
}

bool cLNDTerrain::CreateFlatAreas(bool redisplay) {
    if (mVertices.empty())
        return false;
    const tLNDTerrainTuning& t = LNDTuning();
    FindMinAndMaxHeights();
    const float lo = mSeaLevel + mMaxHeight * t.minTerraceAltitudeFactor;
    const float hi = mSeaLevel + mMaxHeight * t.maxTerraceAltitudeFactor;
    const float maxChange = t.maxTerrainHeight * t.maxHtChangeToFlattenFactor;
    bool any = false;
    for (int32 i = 0; i < mVertexTotal; ++i) {
        const float a = mVertices[i].altitude;
        if (!(mVertices[i].flags & kVertexFlagMark1) && a > lo && a < hi)
            any = LevelAreaStartingAt(i, maxChange, kVertexFlagMark1) || any;
    }
    if (any) {
        MarkRegion(static_cast<int32>(std::min<uint32>(t.autoFlatAreaEdgeSmootheningRadius, 64)),
                   &cLNDTerrain::IsVertexWithMark1, &cLNDTerrain::IsLandAndNotMark1, kVertexFlagMark2);
        const LNDRect bounds = ComputeBoundsOfMarkedRegion(kVertexFlagMark2);
        SmoothenMarkedRegion(bounds, 3, kVertexFlagMark2);
        ClearVertexPropertyFlags(kVertexFlagMark1 | kVertexFlagMark2);
        if (redisplay)
            RedisplayTerrain(true, true, CityRect(), 0);
    }
    return any;
}
