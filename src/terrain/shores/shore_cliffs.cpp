// Shores and sea cliffs: shore vertices (land with the sea beside it), a shore traced as an ordered
// list from its left end to its right end, and cliffs raised along stretches of a new terrain's coast
// that rise high enough inland.
//
// A cliff candidate looks five vertices inland in the direction away from the sea. That walk stays in
// the vertex's own row or column: a step that would leave the grid at its side ends the candidate
// (instead of running on into the neighbouring row and raising cliffs on the far side of the map).
#include <algorithm>
#include <cmath>

#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"

namespace {

constexpr int32 kShoreDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int32 kShoreDz[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// A cliff's height held to ground the terrain keeps: a plug-in's cliff heights far past it raised
// ground that a saved city is not read back with.
float Ground(float h) {
    return std::clamp(h, -kLNDMaxAltitude, kLNDMaxAltitude);
}

} // namespace

bool cLNDTerrain::IsShoreVertex(int32 index) const {
    if (!(mVertices[index].altitude > mSeaLevel))
        return false;
    int32 x = 0, z = 0;
    GetVertex(index, x, z);
    const uint8 mask = GetNeighbors(x, z);
    for (int32 d : {0, 2, 4, 6})
        if ((mask & (1u << d)) && mVertices[index + mNeighborOffsets[d]].altitude < mSeaLevel)
            return true;
    return false;
}

void cLNDTerrain::DetectShoreVertices() {
    ClearVertexPropertyFlags(kVertexFlagShore);
    MarkRegion(&cLNDTerrain::IsShoreVertex, kVertexFlagShore);
}

void cLNDTerrain::GetShoreStartingAtVert(int32 start, std::deque<int32>& list, uint16 flag) {
    list.clear();
    list.push_back(start);
    mVertices[start].flags |= flag;
    // side +1: land to the right, appended at the back; -1: land to the left, inserted at the front.
    for (int32 side : {+1, -1}) {
        int32 current = start;
        int32 x = 0, z = 0;
        GetVertex(current, x, z);
        const auto inGrid = [this](int32 nx, int32 nz) {
            return nx >= 0 && nz >= 0 && nx < mVertexCountX && nz < mVertexCountZ;
        };
        int32 d = -1;
        for (int32 k = 0; k < 8 && d < 0; ++k) {
            const int32 dir = side > 0 ? k : 7 - k;
            const int32 nx = x + kShoreDx[dir], nz = z + kShoreDz[dir];
            if (inGrid(nx, nz) && mVertices[GetVertIndex(nx, nz)].altitude < mSeaLevel)
                d = dir;
        }
        if (d < 0)
            continue;
        bool moved = true;
        while (moved) {
            moved = false;
            for (int32 k = 1; k < 8; ++k) {
                const int32 dir = ((d + side * k) % 8 + 8) % 8;
                const int32 nx = x + kShoreDx[dir], nz = z + kShoreDz[dir];
                if (!inGrid(nx, nz))
                    continue;
                const int32 n = GetVertIndex(nx, nz);
                tLNDVertexInfo& nv = mVertices[n];
                if ((nv.flags & kVertexFlagShore) && !(nv.flags & flag)) {
                    nv.flags |= flag;
                    if (side > 0)
                        list.push_back(n);
                    else
                        list.push_front(n);
                    current = n;
                    x = nx;
                    z = nz;
                    d = (dir + 4) % 8;
                    moved = true;
                    break;
                }
                if (nv.altitude >= mSeaLevel)
                    break; // land that is not taken ends the trace
            }
        }
    }
}

bool cLNDTerrain::CreateShoreCliffs(bool redisplay) {
    if (mVertices.empty())
        return false;
    DetectShoreVertices();
    bool made = false;
    std::deque<int32> shore;
    for (int32 i = 0; i < mVertexTotal; ++i)
        if ((mVertices[i].flags & kVertexFlagShore) && !(mVertices[i].flags & kVertexFlagMark1)) {
            GetShoreStartingAtVert(i, shore, kVertexFlagMark1);
            made = AnalyzeShoreAndCreateCliffs(shore) || made;
        }
    if (made) {
        MarkRegion(8, &cLNDTerrain::IsVertexWithMark3, &cLNDTerrain::IsLandAndNotMark3, kVertexFlagMark2);
        SmoothenMarkedRegion(ComputeBoundsOfMarkedRegion(kVertexFlagMark2), 20, kVertexFlagMark2);
        if (redisplay)
            RedisplayTerrain(true, true, CityRect(), 0);
    }
    ClearVertexPropertyFlags(kVertexFlagMark1 | kVertexFlagMark2 | kVertexFlagMark3);
    return made;
}

bool cLNDTerrain::AnalyzeShoreAndCreateCliffs(const std::deque<int32>& list) {
    const tLNDTerrainTuning& t = LNDTuning();
    if (list.size() < t.minShoreCliffSize)
        return false;
    bool made = false;
    std::vector<tCliffVertInfo> run;
    const auto finish = [&]() {
        if (run.size() > t.minShoreCliffSize) {
            CreateShoreCliff(run);
            made = true;
        }
        run.clear();
    };
    for (int32 s : list) {
        const int32 w = GetNeighboringSeaVertex(s);
        bool candidate = w >= 0;
        tCliffVertInfo info;
        if (candidate) {
            int32 sx = 0, sz = 0, wx = 0, wz = 0;
            GetVertex(s, sx, sz);
            GetVertex(w, wx, wz);
            const int32 stepX = sx - wx, stepZ = sz - wz;
            float sum = mVertices[s].altitude - mSeaLevel;
            info.sea = w;
            info.shore = s;
            for (int32 k = 1; k <= 5 && candidate; ++k) {
                const int32 ix = sx + k * stepX, iz = sz + k * stepZ;
                if (ix < 0 || iz < 0 || ix >= mVertexCountX || iz >= mVertexCountZ) {
                    candidate = false;
                    break;
                }
                const int32 inland = GetVertIndex(ix, iz);
                if (mVertices[inland].altitude < mSeaLevel) {
                    candidate = false;
                    break;
                }
                sum += mVertices[inland].altitude - mSeaLevel;
                info.inland[k - 1] = inland;
            }
            candidate = candidate && sum > t.minShoreCliffCandidateHtSum;
        }
        if (candidate)
            run.push_back(info);
        else
            finish();
    }
    finish();
    return made;
}

void cLNDTerrain::CreateShoreCliff(const std::vector<tCliffVertInfo>& run) {
    const tLNDTerrainTuning& t = LNDTuning();
    cJNRandom& random = LNDTerrainRandom();
    const float top = mSeaLevel + static_cast<float>(random.RandomDoubleRangeUniform(t.minShoreCliffHt, t.maxShoreCliffHt));
    const size_t count = std::min<size_t>(run.size(), t.maxShoreCliffSize);
    for (size_t i = 0; i < count; ++i) {
        const tCliffVertInfo& c = run[i];
        mVertices[c.sea].flags |= kVertexFlagMark3;
        mVertices[c.shore].flags |= kVertexFlagMark3;
        const float g = static_cast<float>(random.RandomDoubleRangeGaussian(0.0, 2.0));
        const float h = mVertices[c.shore].altitude <= top ? top - g : top + g;
        SetAltitude(c.shore, Ground(h));
        for (int32 inland : c.inland)
            SetAltitude(inland, Ground(h + static_cast<float>(random.RandomDoubleRangeUniform(-8.0, 8.0))));
    }
}

bool cLNDTerrain::IsLandAndNotMark1(int32 index) const {
    return !(mVertices[index].flags & kVertexFlagMark1) && mVertices[index].altitude > mSeaLevel;
}

bool cLNDTerrain::IsLandAndNotMark3(int32 index) const {
    return !(mVertices[index].flags & kVertexFlagMark3) && mVertices[index].altitude > mSeaLevel;
}
