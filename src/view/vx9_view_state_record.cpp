// Writing and reading the city view's saved state.
#include "view/vx9_view_state_record.h"

#include <cmath>
#include "persist/records/kw_persist_db_segment.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "util/io/kw_stream.h"

namespace {

constexpr uint32 kPairBytes = 8;

bool IsOfClass(cIKWSerializable* object, uint32 classId) {
    if (object == nullptr || object->GetKWCLSID() == classId)
        return true;
    void* face = nullptr;
    if (!object->QueryInterface(classId, &face) || face == nullptr)
        return false;
    static_cast<cIKWUnknown*>(face)->Release();
    return true;
}

bool WriteReference(cIVX9DBSegmentOStream& out, cIKWSerializable* object) {
    return out.WriteKWSerializable(object);
}

bool ReadReference(cIVX9DBSegmentIStream& in, uint32 classId, const char* name,
                   cJNAutoRefCount<cIKWSerializable>& out, std::string& why) {
    cIKWSerializable* object = nullptr;
    if (!in.ReadKWSerializable(&object, true)) {
        why = std::string("the ") + name + " reference cannot be read";
        return false;
    }
    cJNAutoRefCount<cIKWSerializable> held;
    *held.AsPPTypeParam() = object; // takes the reference the read gave
    if (!IsOfClass(object, classId)) {
        why = std::string("the ") + name + " reference names an object of another class";
        return false;
    }
    out = std::move(held);
    return true;
}

} // namespace

bool VX9WriteViewStateTriggers(cIKWOStream& out, const tVX9EffectTriggers& triggers) {
    bool good = out.SetUint32(uint32(triggers.size()));
    // The map keeps its ids in order, so the same triggers always give the same bytes.
    for (const auto& [id, count] : triggers)
        good = out.SetUint32(id) && out.SetUint32(count) && good;
    return good;
}

bool VX9ReadViewStateTriggers(cIKWIStream& in, tVX9EffectTriggers& out, std::string& why) {
    uint32 count = 0;
    if (!in.GetUint32(count)) {
        why = "the trigger count is cut off";
        return false;
    }
    if (uint64(count) * kPairBytes > in.GetAvailable()) {
        why = "the trigger count " + std::to_string(count) + " is more than the record holds";
        return false;
    }
    tVX9EffectTriggers read;
    for (uint32 i = 0; i < count; ++i) {
        uint32 id = 0, references = 0;
        if (!in.GetUint32(id) || !in.GetUint32(references)) {
            why = "a trigger is cut off";
            return false;
        }
        if (references == 0) {
            why = "trigger " + std::to_string(id) + " has a reference count of 0";
            return false;
        }
        if (!read.emplace(id, references).second) {
            why = "trigger " + std::to_string(id) + " is listed twice";
            return false;
        }
    }
    out = std::move(read);
    return true;
}

bool VX9WriteSavedView(cIKWOStream& out, const sVX9SavedView& view) {
    bool good = out.SetSint32(view.zoom);
    good = out.SetSint32(view.rotation) && good;
    for (float v : view.target)
        good = out.SetFloat32(v) && good;
    return good;
}

bool VX9ReadSavedView(cIKWIStream& in, sVX9SavedView& out, std::string& why) {
    sVX9SavedView view;
    bool good = in.GetSint32(view.zoom) && in.GetSint32(view.rotation);
    for (float& v : view.target)
        good = good && in.GetFloat32(v);
    if (!good) {
        why = "the saved view is cut off";
        return false;
    }
    if (view.zoom < 0 || view.zoom > 4 || view.rotation < 0 || view.rotation > 3) {
        why = "the saved view's zoom " + std::to_string(view.zoom) + " or turn " + std::to_string(view.rotation) +
              " is not one of the view's";
        return false;
    }
    for (float v : view.target)
        if (!std::isfinite(v)) {
            why = "the saved view's target is not a point";
            return false;
        }
    out = view;
    return true;
}

bool VX9SaveViewState(cIKWPersistDBSegment* segment, cIKWSerializable* cameraControl, cIKWSerializable* renderer,
                      cIKWSerializable* modelMaker, cIKWSerializable* simulator,
                      const tVX9EffectTriggers& triggers, const sVX9SavedView* view) {
    cVX9AutoSaveStream record(segment, kVX9ViewStateType, kVX9ViewStateGroup, kVX9ViewStateInstance,
                              kVX9ViewStateVersion);
    if (!record.IsOpen())
        return false;
    cIVX9DBSegmentOStream& out = *record.GetStream();
    bool good = WriteReference(out, cameraControl);
    good = WriteReference(out, renderer) && good;
    good = WriteReference(out, modelMaker) && good;
    good = WriteReference(out, simulator) && good;
    good = VX9WriteViewStateTriggers(out, triggers) && good;
    if (view != nullptr)
        good = VX9WriteSavedView(out, *view) && good;
    return record.Close() && good;
}

eVX9ViewStateLoad VX9LoadViewState(cIKWPersistDBSegment* segment, sVX9ViewState& out, std::string& why) {
    cVX9AutoLoadStream record(segment, kVX9ViewStateType, kVX9ViewStateGroup, kVX9ViewStateInstance);
    if (!record.IsOpen())
        return eVX9ViewStateLoad::kMissing;
    if (record.GetVersion() > kVX9ViewStateVersion || record.GetVersion() == 0) {
        why = "its version " + std::to_string(record.GetVersion()) + " is not one this game reads (1 to " +
              std::to_string(kVX9ViewStateVersion) + ")";
        return eVX9ViewStateLoad::kRefused;
    }
    cIVX9DBSegmentIStream& in = *record.GetStream();
    sVX9ViewState read;
    if (!ReadReference(in, kVX9ViewStateCameraControlClass, "camera control", read.cameraControl, why) ||
        !ReadReference(in, kVX9ViewStateRendererClass, "renderer", read.renderer, why) ||
        !ReadReference(in, kVX9ViewStateModelMakerClass, "model maker", read.modelMaker, why) ||
        !ReadReference(in, kVX9ViewStateSimulatorClass, "simulator", read.simulator, why) ||
        !VX9ReadViewStateTriggers(in, read.triggers, why))
        return eVX9ViewStateLoad::kRefused;
    if (in.GetAvailable() > 0) {
        if (!VX9ReadSavedView(in, read.view, why))
            return eVX9ViewStateLoad::kRefused;
        read.hasView = true;
    }
    out = std::move(read);
    return eVX9ViewStateLoad::kLoaded;
}
