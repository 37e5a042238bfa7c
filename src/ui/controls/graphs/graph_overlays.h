// Overlay items: small drawing objects attached to a chart to annotate it (a line, a text in an
// optional box, a rectangle, an arrow, a picture). The chart owns them, draws them in the order they
// were added after its data and before its titles, and deletes them at Shutdown. Callers fill in
// the public fields directly; coordinates are the chart window's pixels and colours native values
// of the chart's buffer.
#pragma once

#include "ground/types.h"
#include "util/data/jn_geometry.h"
#include "util/text/jn_string.h"

class cIKWBuffer;
class cIKWFont;
class cIKWGraph;

class DynamicGraphObject {
public:
    DynamicGraphObject() = default;
    virtual ~DynamicGraphObject() = default;
    DynamicGraphObject(const DynamicGraphObject&) = delete;
    DynamicGraphObject& operator=(const DynamicGraphObject&) = delete;
    virtual void DrawSelf(cIKWGraph* chart, cIKWBuffer* target);
};

class MiscGraphLine : public DynamicGraphObject {
public:
    void DrawSelf(cIKWGraph* chart, cIKWBuffer* target) override;
    int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32 colour = 0;
    uint32 width = 1;
};

class MiscGraphTextInfo : public DynamicGraphObject {
public:
    ~MiscGraphTextInfo() override;
    void DrawSelf(cIKWGraph* chart, cIKWBuffer* target) override;
    // Takes a default font ("arial", else "helvetica", 12) when none is set; whether one is held.
    virtual bool Init();
    // The colour 0x80000000 keeps the current one.
    virtual void SetFont(cIKWFont* font, uint32 colour);

    cJNString text;
    cJNRect box{0, 0, 0, 0};
    int32 alignment = 0;
    bool outline = false;
    uint32 outlineColour = 0;
    bool fill = false;
    uint32 fillColour = 0xffffffffu;
    cIKWFont* font = nullptr;
    uint32 fontColour = 0x80000000u;
};

class MiscGraphRect : public DynamicGraphObject {
public:
    void DrawSelf(cIKWGraph* chart, cIKWBuffer* target) override;
    cJNRect box{0, 0, 0, 0};
    bool outline = true;
    uint32 outlineWidth = 1;
    uint32 outlineColour = 0;
    bool fill = false;
    uint32 fillColour = 0xffffffffu;
};

// An arrow with heads drawn as two strokes of headLength at headHalfAngle either side of the shaft.
class MiscGraphArrow : public DynamicGraphObject {
public:
    void DrawSelf(cIKWGraph* chart, cIKWBuffer* target) override;
    int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32 colour = 0;
    uint32 width = 1;
    bool firstHead = true;  // at (x2, y2), the end the arrow points to
    bool secondHead = false; // at (x1, y1)
    int32 headLength = 8;
    float headHalfAngle = 0.7854f;
};

class MiscGraphPicture : public DynamicGraphObject {
public:
    ~MiscGraphPicture() override;
    void DrawSelf(cIKWGraph* chart, cIKWBuffer* target) override;
    virtual bool Init() { return true; }
    virtual void SetBuffer(cIKWBuffer* buffer);

    cIKWBuffer* picture = nullptr;
    int32 x = 0, y = 0;
    bool relativeToGraphArea = false;
};
