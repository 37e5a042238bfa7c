// The city view's saved state in a saved city: one record (type 0xA9C8647C, group 0xE9C8647E,
// instance 1, version 4) holding references to the camera control, the renderer, the model maker and
// the simulator, then the global effect triggers as a u32 count and that many (u32 id, u32 reference
// count) pairs, in id order.
//
// The record is outside input. The trigger count is bounded by the bytes the record has left; a
// pair with a reference count of 0 (a trigger that is not asserted has no entry), a trigger listed
// twice, a reference of the wrong class or a version above 4 refuses the record as a whole with a
// reason, and the view then keeps what it had, as for a missing record.
#pragma once

#include <map>
#include <string>

#include "ground/auto_ref_count.h"
#include "ground/types.h"

class cIKWIStream;
class cIKWOStream;
class cIKWPersistDBSegment;
class cIKWSerializable;

inline constexpr uint32 kVX9ViewStateType = 0xA9C8647C;
inline constexpr uint32 kVX9ViewStateGroup = 0xE9C8647E;
inline constexpr uint32 kVX9ViewStateInstance = 1;
inline constexpr uint16 kVX9ViewStateVersion = 4;

// The classes the references must be of.
inline constexpr uint32 kVX9ViewStateCameraControlClass = 0xC9C628EC;
inline constexpr uint32 kVX9ViewStateRendererClass = 0xE9C622D8;
inline constexpr uint32 kVX9ViewStateModelMakerClass = 0xA9C741B3;
inline constexpr uint32 kVX9ViewStateSimulatorClass = 0x8695664E;

// Trigger id to the number of times it is asserted (never 0).
using tVX9EffectTriggers = std::map<uint32, uint32>;

// The view the camera control shows, written after the triggers: the object references of the
// record would give the camera control an object id ahead of every object of the city and so
// renumber them all, and the renderer's and model maker's saved forms hold per-run counters; the
// references are written empty and the view travels here. A record without it (or with a camera
// control reference) is read as before.
struct sVX9SavedView {
    int32 zoom = 0;
    int32 rotation = 0;
    float target[3] = {0.0f, 0.0f, 0.0f};
};

struct sVX9ViewState {
    // The objects the record names, each with one reference; null where the record names none.
    cJNAutoRefCount<cIKWSerializable> cameraControl;
    cJNAutoRefCount<cIKWSerializable> renderer;
    cJNAutoRefCount<cIKWSerializable> modelMaker;
    cJNAutoRefCount<cIKWSerializable> simulator;
    tVX9EffectTriggers triggers;
    bool hasView = false;
    sVX9SavedView view;
};

// The trigger part alone, over any stream: the count and the pairs. Reading fails (with `why`, and
// `out` untouched) on a count the stream cannot hold, a zero reference count, a repeated id or a
// short stream.
bool VX9WriteViewStateTriggers(cIKWOStream& out, const tVX9EffectTriggers& triggers);
bool VX9ReadViewStateTriggers(cIKWIStream& in, tVX9EffectTriggers& out, std::string& why);

enum class eVX9ViewStateLoad {
    kLoaded,
    kMissing, // no record: a new city, or one saved without a view
    kRefused, // a record that cannot be taken; `why` says which part
};

// The view after the triggers: zoom 0 to 4, rotation 0 to 3 and a finite target, else refused.
bool VX9WriteSavedView(cIKWOStream& out, const sVX9SavedView& view);
bool VX9ReadSavedView(cIKWIStream& in, sVX9SavedView& out, std::string& why);

// Writes the record with references to the four objects (any may be null) and, when given, the
// view; false when the segment could not take it.
bool VX9SaveViewState(cIKWPersistDBSegment* segment, cIKWSerializable* cameraControl, cIKWSerializable* renderer,
                      cIKWSerializable* modelMaker, cIKWSerializable* simulator,
                      const tVX9EffectTriggers& triggers, const sVX9SavedView* view);
// `out` is filled only when the record loads.
eVX9ViewStateLoad VX9LoadViewState(cIKWPersistDBSegment* segment, sVX9ViewState& out, std::string& why);
