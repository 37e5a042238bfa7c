#include "occupants/lots/vx9_lot_base_texture_occupant.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "develop/interfaces/vx9_lot_interface.h"
#include "develop/interfaces/vx9_lot_manager_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_class_ids.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/lots/vx9_cell_texture_model.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/vx9_placeable_object.h"
#include "render/interfaces/vx9_renderer_interface.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/system/random/jn_random.h"
#include "view/interfaces/vx9_view3d_win_interface.h"

cJNFastAllocator<cVX9LotBaseTextureOccupant> cVX9LotBaseTextureOccupant::sAllocator;

namespace {

std::unordered_map<uint32, uint32>& FrameCounts() {
    static std::unordered_map<uint32, uint32> counts;
    return counts;
}

bool ViewFilterIncludes(cIVX9Occupant* occupant) {
    return QP::spView3D && QP::spView3D->IsOccupantInViewFilter(occupant);
}

// The models of the placeable object, in its order.
std::vector<cIKWUnknown*> ModelsOf(const cIVX93DPlaceableObject* placeable) {
    std::vector<cIKWUnknown*> models(placeable ? placeable->GetModelCount() : 0);
    if (!models.empty())
        models.resize(placeable->GetModels(models.data(), static_cast<uint32>(models.size())));
    return models;
}

} // namespace

cVX9LotBaseTextureOccupant::cVX9LotBaseTextureOccupant() {
    mType = kVX9OccupantTypeLotBaseTexture;
}

cVX9LotBaseTextureOccupant::~cVX9LotBaseTextureOccupant() = default;

bool cVX9LotBaseTextureOccupant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVX9LotBaseTextureOccupantIID) {
        *out = static_cast<cIVX9LotBaseTextureOccupant*>(this);
        AddRef();
        return true;
    }
    return cVX9Occupant::QueryInterface(iid, out);
}

cJNRandom& cVX9LotBaseTextureOccupant::Random() {
    static cJNRandom random;
    return random;
}

uint32 cVX9LotBaseTextureOccupant::GetFrameCountInLotBaseTexture(uint32 textureId) {
    auto& counts = FrameCounts();
    if (auto it = counts.find(textureId); it != counts.end())
        return it->second;
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    if (!factory)
        return 1; // nothing to ask yet: not remembered, so the real count is found once there is
    cY3DTextureBinding* binding = nullptr;
    if (!factory->GetBinding(cVX9CellTextureModel::TextureKey(textureId, 4), &binding))
        factory->GetBinding(cVX9CellTextureModel::TextureKey(textureId, -1), &binding);
    uint32 frames = 1;
    if (binding) {
        cY3DTextureBindingInfo info;
        if (factory->GetBindingInfo(binding, &info) && info.frameCount > 0)
            frames = info.frameCount;
        binding->Release();
    }
    counts[textureId] = frames;
    return frames;
}

void cVX9LotBaseTextureOccupant::ClearFrameCounts() {
    FrameCounts().clear();
}

int32 cVX9LotBaseTextureOccupant::GetCellCoverage(std::vector<VX9Point<int32>>& cells,
                                                  std::vector<bool>* opaque) const {
    cells.clear();
    if (opaque)
        opaque->clear();
    for (const Entry& e : mEntries) {
        cells.emplace_back(e.x, e.z);
        if (opaque)
            opaque->push_back(e.alpha == 255);
    }
    return static_cast<int32>(mEntries.size());
}

bool cVX9LotBaseTextureOccupant::IsCellCovered(int32 x, int32 z, bool* opaque) const {
    bool covered = false;
    if (opaque)
        *opaque = false;
    for (const Entry& e : mEntries) {
        if (e.x != x || e.z != z)
            continue;
        covered = true;
        if (opaque && e.alpha == 255)
            *opaque = true;
    }
    return covered;
}

void cVX9LotBaseTextureOccupant::SetTextureSpecification(const Entry* entries, uint32 count,
                                                         bool* boxChanged) {
    if (boxChanged)
        *boxChanged = false;
    if (count == 0 || !entries)
        return;
    std::vector<Entry> copies(entries, entries + count);
    for (Entry& e : copies) {
        if (e.frame != Entry::kRandomFrame)
            continue;
        const uint32 n = GetFrameCountInLotBaseTexture(e.textureId);
        e.frame = n > 1 ? static_cast<uint8>(Random().RandomUint32Uniform(n)) : 0;
    }
    if (mEntries.empty()) {
        mEntries = std::move(copies);
    } else {
        bool inPlace = copies.size() == mEntries.size();
        if (inPlace) {
            // Each copy takes the first old entry on its cell that no earlier copy took.
            std::vector<bool> taken(mEntries.size(), false);
            for (const Entry& c : copies) {
                size_t i = 0;
                while (i < mEntries.size() && (taken[i] || mEntries[i].x != c.x || mEntries[i].z != c.z))
                    ++i;
                if (i == mEntries.size()) {
                    inPlace = false;
                    break;
                }
                taken[i] = true;
                mEntries[i] = c;
            }
        }
        if (inPlace) {
            UpdateExistingModels(true);
        } else {
            UnloadModels();
            mEntries = std::move(copies);
            LoadModels(ViewFilterIncludes(this));
        }
    }
    CalculateBoundingBox(boxChanged);
}

void cVX9LotBaseTextureOccupant::CalculateBoundingBox(bool* boxChanged) {
    float min[3] = {0.0f, 0.0f, 0.0f}, max[3] = {0.0f, 0.0f, 0.0f};
    if (!mEntries.empty()) {
        bool levelled = false;
        float level = 0.0f;
        if (QP::spLotManager) {
            const cIVX9Lot* lot = QP::spLotManager->GetLot(mEntries[0].x, mEntries[0].z, false);
            if (lot && (lot->GetFlags() & kVX9LotFlagLevelled)) {
                levelled = true;
                level = lot->GetAltitude();
            }
        }
        int32 x0 = 255, z0 = 255, x1 = 0, z1 = 0;
        for (const Entry& e : mEntries) {
            x0 = std::min<int32>(x0, e.x);
            z0 = std::min<int32>(z0, e.z);
            x1 = std::max<int32>(x1, e.x);
            z1 = std::max<int32>(z1, e.z);
        }
        float bottom = 0.0f, top = 0.0f;
        if (levelled) {
            bottom = level;
            top = level + 0.1f;
        } else {
            // Without a terrain there are no heights: the ground is taken at 0.
            if (const cILNDTerrain* terrain = QP::spTerrain) {
                float low = HUGE_VALF, high = -HUGE_VALF;
                for (const Entry& e : mEntries)
                    for (int dz = 0; dz < 2; ++dz)
                        for (int dx = 0; dx < 2; ++dx) {
                            float a = 0.0f;
                            if (terrain->GetAltitudeAtVertex(e.x + dx, e.z + dz, a) && std::isfinite(a)) {
                                low = std::min(low, a);
                                high = std::max(high, a);
                            }
                        }
                if (low <= high) {
                    bottom = low;
                    top = high;
                }
            }
            if (!(top > bottom))
                top = bottom + 0.1f;
        }
        VX9LotCellBox(x0, z0, x1, z1, bottom, top, min, max);
    }
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        changed |= !(std::fabs(min[i] - mBoxMin[i]) < 0.0001f) || !(std::fabs(max[i] - mBoxMax[i]) < 0.0001f);
        mBoxMin[i] = min[i];
        mBoxMax[i] = max[i];
    }
    if (boxChanged)
        *boxChanged = changed;
}

void cVX9LotBaseTextureOccupant::UpdateVertexAltitudes(bool refile, bool force, bool* boxChanged) {
    bool changed = false;
    CalculateBoundingBox(&changed);
    if (boxChanged)
        *boxChanged = changed;
    if (!force && !(refile && changed))
        return;
    if (IsFlagSet(kVX9OccupantFlagInManager) && QP::spOccupantManager)
        QP::spOccupantManager->MoveOccupant(this, true);
    UpdateExistingModels(false);
}

void cVX9LotBaseTextureOccupant::LoadModels(bool setVisibility) {
    if (mEntries.empty())
        return;
    cIVX93DPlaceableObject* placeable = GetOrCreatePlaceableObject();
    if (!placeable)
        return;
    if (placeable->GetModelCount() == 0) {
        for (const Entry& e : mEntries) {
            cVX9CellTextureModel* model = new cVX9CellTextureModel;
            if (!model)
                break;
            model->AddRef();
            model->Init(e);
            placeable->AddModel(static_cast<cY3DModelInstanceBasic*>(model));
            model->Release();
        }
    }
    if (setVisibility)
        placeable->SetVisibility(IsFlagSet(kVX9OccupantFlagModelsInRenderer));
}

void cVX9LotBaseTextureOccupant::UnloadModels() {
    if (cIVX93DPlaceableObject* placeable = GetPlaceableObject())
        placeable->RemoveAll();
}

// The i-th model belongs to the i-th entry.
void cVX9LotBaseTextureOccupant::UpdateExistingModels(bool change) {
    const std::vector<cIKWUnknown*> models = ModelsOf(GetPlaceableObject());
    cIVX93DRender* renderer = QP::spRenderer;
    const int32 zoom = renderer ? renderer->GetZoom() : 0;
    const bool shown = IsFlagSet(kVX9OccupantFlagModelsInRenderer);
    const bool included = shown && ViewFilterIncludes(this);
    for (size_t i = 0; i < models.size() && i < mEntries.size(); ++i) {
        cIVX9CellTextureModel* cell = nullptr;
        if (!models[i]->QueryInterface(kIVX9CellTextureModelIID, reinterpret_cast<void**>(&cell)))
            continue;
        cell->UpdateTextures(zoom, mEntries[i]);
        cell->SetupVertices(true, true, nullptr, nullptr);
        cell->Release();
        if (!shown || !renderer)
            continue;
        if (!included)
            renderer->RemoveModel(models[i]);
        else if (change)
            renderer->ChangeModel(models[i], 2);
        else
            renderer->MoveModel(models[i]);
    }
}

bool cVX9LotBaseTextureOccupant::Shutdown() {
    if (IsInitialized())
        UnloadModels();
    return cVX9Occupant::Shutdown();
}

void cVX9LotBaseTextureOccupant::GetPosition(float out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = (mBoxMin[i] + mBoxMax[i]) * 0.5f;
}

void cVX9LotBaseTextureOccupant::GetBoundingBox(float min[3], float max[3]) const {
    for (int i = 0; i < 3; ++i) {
        min[i] = mBoxMin[i];
        max[i] = mBoxMax[i];
    }
}

void cVX9LotBaseTextureOccupant::SetAllFlags(uint32 flags) {
    const bool showing =
        (flags & kVX9OccupantFlagModelsInRenderer) && !IsFlagSet(kVX9OccupantFlagModelsInRenderer);
    if (showing) {
        if (cIVX93DPlaceableObject* placeable = GetPlaceableObject()) {
            LoadModels(false);
            if (placeable->GetRotationsCreatedFor() == 0) {
                placeable->SetRotationsCreatedFor(0xF);
                placeable->SetZoomLevelsCreatedFor(0x1F);
            }
        }
    }
    cVX9Occupant::SetAllFlags(flags);
}

bool cVX9LotBaseTextureOccupant::Write(cIKWOStream& stream) const {
    stream.SetUint16(kVersion);
    if (!cVX9Occupant::Write(stream))
        return false;
    for (float v : mBoxMin)
        stream.SetFloat32(v);
    for (float v : mBoxMax)
        stream.SetFloat32(v);
    stream.SetSint8(mUsage);
    stream.SetUint32(static_cast<uint32>(mEntries.size()));
    for (const Entry& e : mEntries) {
        stream.SetUint32(e.textureId);
        const uint8 bytes[10] = {e.x,     e.z,    e.rotation, e.mirror,      e.red,
                                 e.green, e.blue, e.alpha,    e.combineMode, e.frame};
        for (uint8 b : bytes)
            stream.SetUint8(b);
    }
    return !stream.GetError();
}

bool cVX9LotBaseTextureOccupant::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!stream.GetUint16(version) || version != kVersion)
        return false;
    if (!cVX9Occupant::Read(stream))
        return false;
    float box[6] = {};
    for (float& v : box)
        if (!stream.GetFloat32(v))
            return false;
    int8 usage = 0;
    uint32 count = 0;
    if (!stream.GetSint8(usage) || !stream.GetUint32(count) || !stream.CheckCount(count, kStoredEntryBytes))
        return false;
    // Grown as entries arrive, so a count the stream cannot vouch for never allocates beyond what
    // is really there.
    std::vector<Entry> entries;
    entries.reserve(std::min<uint32>(count, 4096));
    for (uint32 i = 0; i < count; ++i) {
        Entry e;
        uint8 bytes[10];
        if (!stream.GetUint32(e.textureId))
            return false;
        for (uint8& b : bytes)
            if (!stream.GetUint8(b))
                return false;
        e.x = bytes[0];
        e.z = bytes[1];
        e.rotation = bytes[2];
        e.mirror = bytes[3];
        e.red = bytes[4];
        e.green = bytes[5];
        e.blue = bytes[6];
        e.alpha = bytes[7];
        e.combineMode = bytes[8];
        e.frame = bytes[9];
        entries.push_back(e);
    }
    if (stream.GetError())
        return false;
    std::copy(box, box + 3, mBoxMin);
    std::copy(box + 3, box + 6, mBoxMax);
    mUsage = usage;
    mEntries = std::move(entries);
    return true;
}

uint32 cVX9LotBaseTextureOccupant::GetKWCLSID() const {
    return kVX9LotBaseTextureOccupantCLSID;
}

cIKWUnknown* KWCOM_CreatecVX9LotBaseTextureOccupant() {
    cVX9LotBaseTextureOccupant* occupant = new cVX9LotBaseTextureOccupant;
    return occupant ? static_cast<cIVX9Occupant*>(occupant) : nullptr;
}
uint32 KWCOM_cVX9LotBaseTextureOccupantCLSID() {
    return kVX9LotBaseTextureOccupantCLSID;
}
