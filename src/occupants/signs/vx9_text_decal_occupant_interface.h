// The text decal as its makers see it: a prop that lays a line of text flat on the ground (class id
// 0x8B79C707, made through the object model). The prop manager's "TextDecal" command makes one;
// while no class answers that id the command lays nothing.
#pragma once

#include "ground/kw_unknown.h"
#include "model3d/math/y3d_vector.h"
#include "ground/types.h"

class cIKWString;
class cIVX9Occupant;

inline constexpr uint32 kIVX9TextDecalOccupantIID = 0x2B3B7D86;
// Text heights are in terrain cells and lie strictly between these bounds.
inline constexpr float kVX9TextDecalMinHeight = 0.0f;
inline constexpr float kVX9TextDecalMaxHeight = 8.0f;

class cIVX9TextDecalOccupant : public cIKWUnknown {
public:
    // 0 along the world z axis, 1 along x, 2 and 3 along the diagonals.
    enum TextDecalOrientation : int32 {
        kAlongZ = 0,
        kAlongX = 1,
        kDiagonalA = 2,
        kDiagonalB = 3,
    };

    virtual cIVX9Occupant* AsOccupant() = 0;
    virtual void SetText(const cIKWString& text) = 0;
    virtual void GetText(cIKWString& text) const = 0;
    // Ignored outside 0 < height < 8.
    virtual void SetTextHeight(float height) = 0;
    virtual void SetDynamic(bool dynamic) = 0;
    // Red, green and blue, 0 to 1.
    virtual void SetTextColor(const cY3DVector3& color) = 0;
    virtual void SetOrientation(TextDecalOrientation orientation) = 0;
    virtual void SetAlpha(float alpha) = 0;

protected:
    ~cIVX9TextDecalOccupant() = default;
};
