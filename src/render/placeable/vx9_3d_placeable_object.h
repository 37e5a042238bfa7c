// The placeable 3D object: the view-side companion of one occupant. It holds the model instances
// that show the occupant and the terrain overlays (shadows, decals) that belong to it, puts the
// models into the renderer or takes them out as the occupant is shown or hidden, switches the
// overlays with them, and remembers which zoom levels and rotations its models were made for.
//
// Models keep a fixed order: the first model, then the others in the order they were added. Taking
// out the first model moves the last one into its place (callers that care about the order only ever
// remove whole sets). Models are reached as cIKWUnknown, the face the occupants and the renderer's
// model registry share; each one held carries one reference.
//
// The reference count is atomic: the background loader's worker may hold an occupant, and with it
// this object, while the main thread lets go of it. The flag word is atomic too: the worker reads
// the two masks (the main thread sets them under the loader's lock) while the main thread switches
// visibility without that lock.
//
// Main thread only otherwise.
#pragma once

#include <atomic>
#include <vector>

#include "occupants/vx9_placeable_object.h"

class cILNDOverlayManager;

inline constexpr uint32 kIVX93DPlaceableObjectIID = 0xC6BB5EFA;

class cVX93DPlaceableObject final : public cIVX93DPlaceableObject {
public:
    // A new empty, hidden object with its overlays switched on and one reference for the caller.
    static cIVX93DPlaceableObject* Make();

    cVX93DPlaceableObject() = default;
    cVX93DPlaceableObject(const cVX93DPlaceableObject&) = delete;
    cVX93DPlaceableObject& operator=(const cVX93DPlaceableObject&) = delete;

    // Ids 0xC6BB5EFA and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return static_cast<uint32>(++mRefCount); }
    uint32 Release() override;

    uint32 GetModelCount() const override { return static_cast<uint32>(mModels.size()); }
    // Up to `capacity` models, first model first; no references added.
    uint32 GetModels(cIKWUnknown** out, uint32 capacity) const override;
    // Null is refused; a model added while visible goes into the renderer at once.
    bool AddModel(cIKWUnknown* model) override;
    // While visible the renderer lets go of the model first, whether or not this object holds it.
    bool RemoveModel(cIKWUnknown* model) override;
    bool AddOverlay(uint32 id) override;
    void SetVisibility(bool visible) override;
    void SetOverlaysVisible(bool visible) override;
    bool RemoveOverlays() override;
    bool IsVisible() const override { return (Flags() & kFlagVisible) != 0; }
    bool AreOverlaysVisible() const { return (Flags() & kFlagOverlaysVisible) != 0; }
    // Empties the object: models out of the renderer (when visible), their owners cleared, overlays
    // removed from the terrain, both masks 0. The visibility switches stay.
    void RemoveAll() override;
    uint32 GetZoomLevelsCreatedFor() const override { return (Flags() >> kZoomShift) & kZoomMask; }
    // The masks are cut to their widths (5 zoom levels, 4 rotations), so a wide mask cannot reach
    // the other mask or the visibility switches.
    void SetZoomLevelsCreatedFor(uint32 mask) override;
    uint32 GetRotationsCreatedFor() const override { return (Flags() >> kRotationShift) & kRotationMask; }
    void SetRotationsCreatedFor(uint32 mask) override;

    const std::vector<uint32>& GetOverlayIds() const { return mOverlays; }

private:
    static constexpr uint32 kFlagOverlaysVisible = 0x1;
    static constexpr uint32 kFlagVisible = 0x2;
    static constexpr uint32 kZoomShift = 2;
    static constexpr uint32 kZoomMask = 0x1F;
    static constexpr uint32 kRotationShift = 7;
    static constexpr uint32 kRotationMask = 0xF;

    ~cVX93DPlaceableObject();
    uint32 Flags() const { return mFlags.load(std::memory_order_relaxed); }
    // Only the main thread writes the word, so a load and a store make a whole change.
    void SetFlags(uint32 flags) { mFlags.store(flags, std::memory_order_relaxed); }
    void DoOverlayVisibilityChange();
    bool AddModelsToRenderer();
    void RemoveModelsFromRenderer();

    std::atomic<int32> mRefCount{0};
    std::vector<cIKWUnknown*> mModels; // one reference each
    std::vector<uint32> mOverlays;
    cILNDOverlayManager* mOverlayManager = nullptr; // one reference, from the first overlay on
    std::atomic<uint32> mFlags{kFlagOverlaysVisible};
};

// Has the occupants make this class for their placeable objects from now on.
void VX9InstallPlaceableObjectMaker();
