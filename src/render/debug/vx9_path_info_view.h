// The path-info view: a debug overlay of the city view that draws, for every network piece on the
// visible cells, the paths automata follow over it: a line along the path's first 25 points coloured
// by path type (paths the traffic flags pulse from red to white), an arrowhead at the path's end, a
// red mark across a path end that lies on no tile edge, and a red cross at each stop point. It draws
// in the renderer's post-dynamic stage, over everything (the cheat that shows it has it ignore depth).
//
// The cheat messages "draw automata paths" (0xE97ECBC8, with an optional path number as the second
// argument) and "hide automata paths" (0xE97ECBC9) show and hide it: VX9PathInfoViewCheats holds the
// view while it is shown; the automata manager hands it the two cheats.
//
// VX9IntersectionView only has a shut-down; nothing draws it.
//
// Main thread only.
#pragma once

#include "ground/auto_ref_count.h"
#include "ground/types.h"
#include "render/context/vx9_packed_render_state.h"
#include "render/interfaces/vx9_view_object_interface.h"

class cIKWString;
class cVX93DRender;

inline constexpr uint32 kVX9CheatDrawAutomataPaths = 0xE97ECBC8;
inline constexpr uint32 kVX9CheatHideAutomataPaths = 0xE97ECBC9;

class VX9PathInfoView final : public cVX9ViewObject3D {
public:
    static constexpr uint32 kMaxPathPoints = 25;

    // Packs the render state (depth tested unless the view ignores the depth buffer, as set now).
    bool Init();
    void Shutdown() { mInitialized = false; }
    bool IsInitialized() const { return mInitialized; }
    void SetShouldIgnoreDepthBuffer(bool ignore) { mIgnoreDepth = ignore; }
    // -1 draws every path; another value only the paths with that number in key bits 16-23.
    void SetPathFilter(int32 filter) { mFilter = filter; }
    int32 GetPathFilter() const { return mFilter; }
    const cVX9PackedRenderState& GetPackedRenderState() const { return mState; }

    bool Update(VX9DrawContext* context) override;

    // The pulse colouring flagged paths (0, 5, ..., 255, 0, ...), shared by every view of the run.
    static uint8 GetPulse();
    static void SetPulse(uint8 pulse);

private:
    bool mInitialized = false;
    bool mIgnoreDepth = false;
    cVX9PackedRenderState mState;
    int32 mFilter = -1;
};

class VX9IntersectionView final : public cVX9ViewObject3D {
public:
    void Shutdown() { mInitialized = false; }

private:
    bool mInitialized = false;
};

// Shows and hides the path-info view on the two cheats.
class VX9PathInfoViewCheats {
public:
    ~VX9PathInfoViewCheats();
    // True when the id was one of the two cheats.
    bool DoCheatCode(uint32 id, const cIKWString& text, cVX93DRender* renderer);
    VX9PathInfoView* GetView() const { return mView; }

private:
    cJNAutoRefCount<VX9PathInfoView> mView;
    cVX93DRender* mRenderer = nullptr;
};
