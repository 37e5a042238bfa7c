// The grid tools show around the pointer's cell: one "local_grid" visual effect, 16 cells wide,
// snapped to the corner of the terrain cell that holds the point (moved in by a sixteenth of a
// cell) at the point's own height. Without the effects manager, or without that effect, the helper
// holds nothing and does nothing. Main thread only.
#pragma once

#include "ground/types.h"
#include "model3d/math/y3d_transform.h"

class cIVX9VisualEffect;
class cY3DVector3;

class cVX9LocalGridHelper {
public:
    cVX9LocalGridHelper() = default;
    ~cVX9LocalGridHelper();
    cVX9LocalGridHelper(const cVX9LocalGridHelper&) = delete;
    cVX9LocalGridHelper& operator=(const cVX9LocalGridHelper&) = delete;

    // Makes the effect when none is held; true when one is held afterwards.
    bool Init();
    // Stops a running effect and lets go of it.
    void Shutdown();
    void SetPosition(const cY3DVector3& position);
    void ShowEffect(bool show);

    bool HasEffect() const { return mEffect != nullptr; }
    // The transform the grid is placed with for a point, with cells `cellWidth` wide.
    static cY3DTransform GridTransform(const cY3DVector3& position, float cellWidth);

private:
    cIVX9VisualEffect* mEffect = nullptr; // one reference
};
