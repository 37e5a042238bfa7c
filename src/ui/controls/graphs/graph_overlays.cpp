#include "ui/controls/graphs/graph_overlays.h"

#include <cmath>

#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/graph.h"
#include "ui/controls/graphs/graph_fonts.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

namespace {

// A lock for one drawing step, released at the end of the scope.
struct cItemLock {
    cItemLock(cIKWBuffer* b, uint32 flags) : buffer(b), flags(flags), ok(b != nullptr && b->Lock(flags)) {}
    ~cItemLock() {
        if (ok)
            buffer->Unlock(flags);
    }
    cItemLock(const cItemLock&) = delete;
    cItemLock& operator=(const cItemLock&) = delete;
    cIKWBuffer* buffer;
    uint32 flags;
    bool ok;
};

} // namespace

void DynamicGraphObject::DrawSelf(cIKWGraph*, cIKWBuffer*) {}

void MiscGraphLine::DrawSelf(cIKWGraph* chart, cIKWBuffer* target) {
    cItemLock lock(target, 0x8004);
    if (lock.ok && chart != nullptr)
        chart->DrawLine(target, x1, y1, x2, y2, int32(colour), width);
}

MiscGraphTextInfo::~MiscGraphTextInfo() {
    nKWControls::DropRef(font);
}

bool MiscGraphTextInfo::Init() {
    if (font == nullptr) {
        font = nKWGraphs::AcquireLabelFont(12); // the acquired reference becomes the item's
    }
    return font != nullptr;
}

void MiscGraphTextInfo::SetFont(cIKWFont* newFont, uint32 colour) {
    if (newFont != font)
        nKWControls::ExchangeRef(font, newFont);
    if (colour != 0x80000000u)
        fontColour = colour;
}

void MiscGraphTextInfo::DrawSelf(cIKWGraph*, cIKWBuffer* target) {
    if (target == nullptr)
        return;
    if (fill) {
        cItemLock lock(target, 0x8001);
        if (lock.ok)
            target->Fill(fillColour, box, nullptr);
    }
    if (outline) {
        cItemLock lock(target, 0x8008);
        if (lock.ok)
            gfx2d::DrawRectangleOutline(target, box, outlineColour, 1);
    }
    if (font != nullptr && text.Strlen() != 0) {
        const uint32 c = fontColour == 0x80000000u ? 0x08000000u : fontColour;
        font->DrawTextParagraph(target, box, text.Data(), text.Strlen(), alignment, c, 0x08000000u, nullptr, nullptr);
    }
}

void MiscGraphRect::DrawSelf(cIKWGraph*, cIKWBuffer* target) {
    if (target == nullptr)
        return;
    if (fill) {
        cItemLock lock(target, 0x8001);
        if (lock.ok)
            target->Fill(fillColour, box, nullptr);
    }
    if (outline) {
        cItemLock lock(target, 0x8008);
        if (lock.ok)
            gfx2d::DrawRectangleOutline(target, box, outlineColour, outlineWidth);
    }
}

void MiscGraphArrow::DrawSelf(cIKWGraph* chart, cIKWBuffer* target) {
    cItemLock lock(target, 0x8004);
    if (!lock.ok || chart == nullptr)
        return;
    if ((firstHead || secondHead) && x1 == x2 && y1 == y2)
        x2 = x2 == INT32_MAX ? x2 - 1 : x2 + 1; // a head needs a direction
    chart->DrawLine(target, x1, y1, x2, y2, int32(colour), width);
    const float dx = float(int64(x2) - x1), dy = float(int64(y2) - y1);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f || !std::isfinite(headHalfAngle))
        return;
    auto head = [&](int32 tipX, int32 tipY, float ux, float uy) {
        // (ux, uy): the unit vector from the tip back along the shaft, turned either way.
        const float c = std::cos(headHalfAngle), s = std::sin(headHalfAngle);
        for (float sign : {1.0f, -1.0f}) {
            const float rx = ux * c - sign * uy * s, ry = sign * ux * s + uy * c;
            chart->DrawLine(target, tipX, tipY, JNSaturateToInt32(tipX + std::llround(rx * float(headLength))),
                            JNSaturateToInt32(tipY + std::llround(ry * float(headLength))), int32(colour), width);
        }
    };
    if (firstHead)
        head(x2, y2, -dx / length, -dy / length);
    if (secondHead)
        head(x1, y1, dx / length, dy / length);
}

MiscGraphPicture::~MiscGraphPicture() {
    nKWControls::DropRef(picture);
}

void MiscGraphPicture::SetBuffer(cIKWBuffer* buffer) {
    nKWControls::ExchangeRef(picture, buffer);
}

void MiscGraphPicture::DrawSelf(cIKWGraph* chart, cIKWBuffer* target) {
    if (picture == nullptr || target == nullptr || chart == nullptr)
        return;
    cJNRect source;
    picture->GetBufferArea(source);
    int64 left = x, top = y;
    if (relativeToGraphArea) {
        cJNRect area;
        chart->GetGraphArea(area);
        left += area.left;
        top += area.top;
    }
    const cJNRect to(JNSaturateToInt32(left), JNSaturateToInt32(top), JNSaturateToInt32(left + source.Width()),
                     JNSaturateToInt32(top + source.Height()));
    cItemLock lock(target, 0x8010);
    if (lock.ok)
        chart->Blt(picture, target, source, to);
}
