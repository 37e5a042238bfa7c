// The drawable model instance: one placed copy of a model (the meshes and materials of one frame,
// where it stands, how it is drawn, who owns it). The renderer keeps instances in its quad grid,
// sorts, draws and picks them; the model maker creates one per visible occupant; occupants and other
// city objects implement the interface themselves on cY3DModelInstanceBasic.
//
// VX9DrawAttributes is how an instance asks to be drawn: highlighted, translucent (its colour's
// alpha applies), self-illuminated (its colour replaces the scene's light), additively blended, and
// two further switches that belong to the draw context. The properties are bit flags the renderer
// reads.
//
// This header is an interface only (with the small value types it names), so that libraries below
// the model library can implement it.
#pragma once

#include "ground/kw_unknown.h"
#include "model3d/math/y3d_bounding_box.h"

class cIY3DResModel;
class cVX9PickContext;
struct VX9DrawContext;

inline constexpr uint32 kIY3DModelInstanceIID = 0x26A68449;

struct VX9DrawAttributes {
    enum : uint8 {
        kHighlighted = 0x01,
        kTranslucent = 0x02,
        kSelfIlluminated = 0x04,
        kAdditive = 0x08, // set with 2 and 4 for additively blended models
        kFlag10 = 0x10,
        kFlag20 = 0x20,
    };

    uint8 flags = 0;
    uint8 highlight = 0;
    uint16 reserved = 0;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    friend constexpr bool operator==(const VX9DrawAttributes&, const VX9DrawAttributes&) = default;
};

// Property bits this library sets.
enum eY3DModelInstanceProperties : int32 {
    kY3DModelPropertyAnimated = 1,    // the start value of animated instances
    kY3DModelPropertyOpaque = 2,      // the start value of every other instance
    kY3DModelPropertyTransparent = 4, // a model drawn as transparent
};

class cIY3DModelInstance : public cIKWUnknown {
public:
    // Not referenced for the caller.
    virtual cIKWUnknown* GetOwner() const = 0;
    // Holds the owner (a reference added) and releases the one held before.
    virtual void SetOwner(cIKWUnknown* owner) = 0;
    virtual void* GetCustomData() const = 0;
    virtual void SetCustomData(void* data) = 0;
    // In model space.
    virtual void GetBounds(cY3DBoundingBox& box) const = 0;
    virtual void GetWorldBounds(cY3DBoundingBox& box) const = 0;
    // Copies the placement into t, bumping t's counter.
    virtual void GetTransform(cY3DTransform& t) const = 0;
    virtual void SetTransform(const cY3DTransform& t) = 0;
    virtual bool Pick(cVX9PickContext* context) = 0;
    virtual bool Draw(VX9DrawContext* context, bool highlightPass) = 0;
    virtual int32 GetProperties() const = 0;
    virtual void SetProperties(int32 properties) = 0;
    virtual VX9DrawAttributes GetDrawAttributes() const = 0;
    virtual void SetDrawAttributes(const VX9DrawAttributes& attributes) = 0;
    // The renderer sorts by this value, so that models sharing a texture are drawn together.
    virtual void GetSortValue(uint32& value) const = 0;
    // The resource model the instance was made from, not referenced; null when none.
    virtual cIY3DResModel* GetResModel() const = 0;

protected:
    ~cIY3DModelInstance() = default;
};
