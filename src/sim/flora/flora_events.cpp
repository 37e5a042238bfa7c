// The flora simulator's answers to the rest of the city: burning and the daily removal of burnt
// plants, buildings and networks arriving, the ground changing, demolition, switching flora off,
// the command "PlaceFlora", the flora cheat and an obliterated city's flora.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "framework/commands/kw_command_server.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/flora/vx9_flora_occupant.h"
#include "occupants/flora/vx9_static_flora_data.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/occupant_list_stream.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "sim/flora/vx9_flora_simulator.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

namespace {

constexpr float kFloraBuildingMargin = 2.0f;
// The most plants an obliterated city hands on.
constexpr uint32 kFloraMaxObliterated = 1u << 20;

bool IsPlant(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9FloraOccupant> flora;
    return occupant && occupant->QueryInterface(kIVX9FloraOccupantIID, flora.AsPPVoidParam()) && flora;
}

// Parameter `index` of a command as a number: its own value, or the number its text holds.
bool FloraParameterU32(cIKWCommandParameterSet* set, uint32 index, uint32& out) {
    cIKWVariant* v = set ? set->GetParameter(index) : nullptr;
    if (!v)
        return false;
    if (v->GetValUint32(out))
        return true;
    cJNString text;
    if (!v->GetValString(text) || text.Strlen() == 0)
        return false;
    char* end = nullptr;
    const unsigned long long read = std::strtoull(text.ToChar(), &end, 0);
    if (end == text.ToChar() || *end != '\0' || read > 0xFFFFFFFFull)
        return false;
    out = uint32(read);
    return true;
}

bool FloraParameterFloat(cIKWCommandParameterSet* set, uint32 index, float& out) {
    cIKWVariant* v = set ? set->GetParameter(index) : nullptr;
    if (!v)
        return false;
    if (v->GetValFloat32(out))
        return true;
    cJNString text;
    if (!v->GetValString(text) || text.Strlen() == 0)
        return false;
    char* end = nullptr;
    out = std::strtof(text.ToChar(), &end);
    return end != text.ToChar() && *end == '\0';
}

} // namespace

bool cVX9FloraSimulator::KillFloraOccupant(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9FloraOccupant> flora;
    if (!occupant || !occupant->QueryInterface(kIVX9FloraOccupantIID, flora.AsPPVoidParam()) || !flora ||
        !occupant->IsFlagSet(kVX9OccupantFlagInManager))
        return false;
    // A plant burns once: one already in the burnt list is not listed again.
    if (flora->GetState() != kVX9FloraOld && std::find(mBurnt.begin(), mBurnt.end(), occupant) == mBurnt.end()) {
        flora->SetState(kVX9FloraOld);
        flora->SetFloraType(kVX9FloraBurntType);
        flora->SetStaticFloraData(mTypes.Get(kVX9FloraBurntType));
        occupant->PostOccupantMessage(kVX9MsgOccupantChanged, 0);
        occupant->AddRef();
        mBurnt.push_back(occupant);
    }
    return true;
}

void cVX9FloraSimulator::DoDailySimulation() {
    tState& s = mState;
    s.accumulatorA += mRemovalRate;
    if (s.accumulatorA >= 1.0f) {
        s.accumulatorA -= 1.0f;
        s.accumulatorB = std::min(s.accumulatorB + mRemovalAmount, 1.0e6f);
    }
    if (s.accumulatorB >= 1.0f) {
        const float n = std::floor(s.accumulatorB);
        s.accumulatorB -= n;
        RemoveBurntFlora(uint32(n));
    }
}

void cVX9FloraSimulator::RemoveBurntFlora(uint32 count) {
    for (; count > 0 && !mBurnt.empty(); --count) {
        cIVX9Occupant* occupant = mBurnt.front();
        mBurnt.pop_front();
        RemoveFromCity(occupant);
        occupant->Release();
    }
}

void cVX9FloraSimulator::DoOccupantInserted(cIVX9Occupant* occupant, uint32) {
    const uint32 type = occupant->GetType();
    float lo[3], hi[3];
    if (type == kVX9OccupantTypeBuilding) {
        occupant->GetBoundingBox(lo, hi);
        lo[0] -= kFloraBuildingMargin;
        lo[2] -= kFloraBuildingMargin;
        hi[0] += kFloraBuildingMargin;
        hi[2] += kFloraBuildingMargin;
        lo[1] = -kFloraBuildingMargin;
        hi[1] = std::numeric_limits<float>::max();
        DemolishFloraInBoundingBox(lo, hi, 0);
    } else if (type == kVX9OccupantTypeNetwork && mBlockingFilter && mBlockingFilter->IsOccupantIncluded(occupant)) {
        occupant->GetBoundingBox(lo, hi);
        lo[1] = 0.0f;
        hi[1] = std::numeric_limits<float>::max();
        DemolishFloraInBoundingBox(lo, hi, 0);
    }
}

void cVX9FloraSimulator::DoOccupantRemoved(cIVX9Occupant* occupant) {
    const auto it = std::find(mBurnt.begin(), mBurnt.end(), occupant);
    if (it == mBurnt.end())
        return;
    mBurnt.erase(it);
    occupant->Release();
}

bool cVX9FloraSimulator::DemolishFloraOccupant(cIVX9Occupant* occupant, uint32) {
    return IsPlant(occupant) && RemoveFromCity(occupant);
}

bool cVX9FloraSimulator::DemolishFloraInCellArea(const VX9Rect<int32>& cells, uint32) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants)
        return false;
    const int32 lo[2] = {cells.left, cells.top}, hi[2] = {cells.right, cells.bottom};
    tVX9OccupantList found;
    occupants->GetOccupantsByStandardCityCells(found, lo, hi, kVX9OccupantTypeFlora, 0xFFFFFFFFu);
    return RemoveListed(occupants, found);
}

bool cVX9FloraSimulator::DemolishFloraInBoundingBox(const float* min3, const float* max3, uint32) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants || !min3 || !max3)
        return false;
    tVX9OccupantList found;
    occupants->GetOccupantsByBBox(found, min3, max3, kVX9OccupantTypeFlora, 0xFFFFFFFFu);
    return RemoveListed(occupants, found);
}

bool cVX9FloraSimulator::RemoveListed(cIVX9OccupantManager* occupants, tVX9OccupantList& found) {
    bool all = true;
    for (cIVX9Occupant* occupant : found)
        if (occupant->IsFlagSet(kVX9OccupantFlagInManager))
            all = RemoveFromCity(occupant) && all;
    occupants->ReleaseOccupantList(found);
    return all;
}

void cVX9FloraSimulator::DoTerrainAltitudeChange(const VX9Rect<int32>& cells) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!occupants || cells.left > cells.right || cells.top > cells.bottom)
        return;
    const int32 lo[2] = {cells.left, cells.top}, hi[2] = {cells.right, cells.bottom};
    tVX9OccupantList found;
    occupants->GetOccupantsByStandardCityCells(found, lo, hi, kVX9OccupantTypeFlora, 0xFFFFFFFFu);
    for (cIVX9Occupant* occupant : found) {
        cJNAutoRefCount<cIVX9FloraOccupant> flora;
        if (!occupant->IsFlagSet(kVX9OccupantFlagInManager) ||
            !occupant->QueryInterface(kIVX9FloraOccupantIID, flora.AsPPVoidParam()) || !flora)
            continue;
        const cVX9StaticFloraData* data = mTypes.Get(flora->GetFloraType());
        if (!data)
            continue;
        float position[3];
        occupant->GetPosition(position);
        // The height a plant would stand at here: a land plant over water floats at the sea level,
        // so ground below the sea that did not move leaves it be.
        float h = LotSavvyAltitude(position[0], position[2], nullptr);
        if (!data->Values().aquatic)
            h = std::max(h, SeaLevel());
        if (mState.preserve || std::fabs(h - position[1]) < 0.001f)
            AdjustFloraPositionFromTerrainChange(occupant);
        else
            RemoveFromCity(occupant);
    }
    occupants->ReleaseOccupantList(found);
}

void cVX9FloraSimulator::AdjustFloraPositionFromTerrainChange(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9FloraOccupant> flora;
    if (!occupant->QueryInterface(kIVX9FloraOccupantIID, flora.AsPPVoidParam()) || !flora)
        return;
    const cVX9StaticFloraData* data = mTypes.Get(flora->GetFloraType());
    if (!data)
        return;
    float position[3];
    occupant->GetPosition(position);
    float h = LotSavvyAltitude(position[0], position[2], nullptr);
    if (!data->Values().aquatic)
        h = std::max(h, SeaLevel());
    if (std::fabs(h - position[1]) < 0.001f)
        return;
    position[1] = h;
    occupant->SetPosition(position);
    if (QP::spOccupantManager)
        QP::spOccupantManager->MoveOccupant(occupant, true);
}

void cVX9FloraSimulator::EnableFlora(bool on) {
    if (mState.enabled == on)
        return;
    mState.enabled = on;
    if (!on)
        DemolishFloraInCellArea(VX9Rect<int32>(0, 0, mState.cellsX - 1, mState.cellsZ - 1), 0);
}

bool cVX9FloraSimulator::DoPlaceFloraCommand(cIKWCommandParameterSet* input) {
    uint32 type = 0;
    float x = 0.0f, z = 0.0f;
    // Coordinates that are no numbers or lie outside the city are refused before the ground is
    // asked about them.
    if (!FloraParameterU32(input, 0, type) || !FloraParameterFloat(input, 1, x) ||
        !FloraParameterFloat(input, 2, z) || !InsideCity(x, z))
        return false;
    const float position[3] = {x, 0.0f, z};
    return AddNewFloraOccupant(type, position, false);
}

bool cVX9FloraSimulator::DoFloraCheat(const char* text) {
    if (!text)
        return false;
    const cJNCmdLine line(text);
    if (line.argc() < 2)
        return false;
    std::string word = line.argv(1);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool thirdOff = line.argc() >= 3 && [&] {
        std::string third = line.argv(2);
        std::transform(third.begin(), third.end(), third.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return third == "off";
    }();
    tState& s = mState;
    if (word == "on" || word == "off") {
        EnableFlora(word == "on");
    } else if (word == "preserve") {
        s.preserve = !thirdOff;
    } else if (word == "propogation") {
        s.propagationForced = s.propagationActive = !thirdOff;
    } else if (word == "blast") {
        const auto number = [&line](int32 i) { return i < line.argc() ? JNConvertToUint32A(line.argv(i)) : 0u; };
        // Counts are capped: the cheat must not hold the game for hours.
        const uint32 clusters = std::min(number(2), kVX9FloraBlastMaxClusters);
        const uint32 seeds = std::min(number(3), kVX9FloraBlastMaxSeeds);
        const double spread = double(std::min(number(4), 1u << 16));
        for (uint32 c = 0; c < clusters; ++c) {
            const double cx = s.random.RandomDoubleRangeUniform(0.0, s.sizeX);
            const double cz = s.random.RandomDoubleRangeUniform(0.0, s.sizeZ);
            for (uint32 i = 0; i < seeds; ++i) {
                const double x = cx + spread * s.random.RandomDoubleGaussian();
                const double z = cz + spread * s.random.RandomDoubleGaussian();
                if (!(x >= 0.0 && x < s.sizeX && z >= 0.0 && z < s.sizeZ))
                    continue;
                float score = 0.0f;
                DropSeed(GetBestFloraTypeForLocation(float(x), float(z), score), float(x), float(z));
            }
        }
    } else {
        return false;
    }
    return true;
}

bool cVX9FloraSimulator::SaveObliterated(cIKWPersistDBSegment* segment) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!segment || !occupants)
        return true;
    tVX9OccupantList all;
    occupants->GetOccupantsByOccupantManagerCells(all, nullptr, nullptr, kVX9OccupantTypeFlora, 0xFFFFFFFFu);
    bool ok = true;
    {
        cVX9AutoSaveStream count(segment, kVX9ObliteratedFloraType, kVX9ObliteratedFloraCountGroup, 1, 0);
        ok = count.IsOpen();
        if (ok) {
            count.GetStream()->SetUint32(uint32(all.size()));
            ok = !count.GetStream()->GetError() && count.Close();
        }
    }
    uint32 index = 0;
    for (cIVX9Occupant* occupant : all) {
        cJNAutoRefCount<cIKWSerializable> serial;
        cVX9AutoSaveStream record(segment, kVX9ObliteratedFloraType, kVX9ObliteratedFloraGroup, index++, 0);
        if (!record.IsOpen() || !occupant->QueryInterface(kIKWSerializableIID, serial.AsPPVoidParam()) || !serial) {
            ok = false;
            continue;
        }
        // Stored as a plant outside any city.
        occupant->ClearFlag(kVX9OccupantFlagInManager);
        ok = serial->Write(*record.GetStream()) && ok;
        occupant->SetFlag(kVX9OccupantFlagInManager);
        ok = record.Close() && ok;
    }
    occupants->ReleaseOccupantList(all);
    return ok;
}

bool cVX9FloraSimulator::LoadObliterated(cIKWPersistDBSegment* segment) {
    cIVX9OccupantManager* occupants = QP::spOccupantManager;
    if (!segment || !occupants)
        return false;
    uint32 count = 0;
    {
        cVX9AutoLoadStream record(segment, kVX9ObliteratedFloraType, kVX9ObliteratedFloraCountGroup, 1);
        if (!record.IsOpen() || !record.GetStream()->GetUint32(count))
            return false;
    }
    count = std::min(count, kFloraMaxObliterated);
    for (uint32 i = 0; i < count; ++i) {
        cVX9AutoLoadStream record(segment, kVX9ObliteratedFloraType, kVX9ObliteratedFloraGroup, i);
        if (!record.IsOpen())
            continue;
        cJNAutoRefCount<cVX9FloraOccupant> plant(new cVX9FloraOccupant);
        if (!plant || !plant->Read(*record.GetStream()))
            continue;
        float position[3];
        plant->GetPosition(position);
        if (!InsideCity(position[0], position[2]) || !std::isfinite(position[1]))
            continue;
        plant->SetStaticFloraData(mTypes.Get(plant->GetFloraType()));
        cIVX9Occupant* occupant = plant->AsOccupant();
        occupant->ClearFlag(kVX9OccupantFlagInManager);
        occupant->Init();
        AddNewFloraOccupant(occupant);
    }
    return true;
}
