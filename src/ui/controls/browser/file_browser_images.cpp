// The pictures the file browser draws itself when the control manager has none: seven row icons
// (18 x 17: folders, a page, drives), the parent-folder and new-folder button strips (four 21-pixel
// frames: greyed, then in colour, the last one raised) and the drop-down arrow (four 16-pixel
// frames). Everything is drawn pixel by pixel into 32-bit buffers on a magenta colour key, so the
// pictures come out the same on every machine. Lines include both end points; a filled rectangle
// covers left <= x < right and top <= y < bottom.
#include <algorithm>
#include <cstdlib>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/shapes/circle_flood_fill.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/browser/file_browser.h"

namespace {

struct tRGB {
    uint8 r, g, b;
};

constexpr tRGB kBlack{0, 0, 0}, kWhite{255, 255, 255}, kFolder{255, 248, 144}, kLightGrey{191, 184, 191};
constexpr tRGB kMidGrey{127, 120, 127}, kDarkGrey{112, 112, 112}, kSilver{175, 176, 175};
constexpr tRGB kGrey144{144, 144, 144}, kGrey208{208, 208, 208}, kGrey175{175, 175, 175}, kGrey191{191, 191, 191};
constexpr tRGB kGreen{0, 200, 0}, kDarkGreen{0, 120, 0}, kBrightGreen{0, 248, 0}, kYellow{255, 255, 0};
constexpr tRGB kGrey170{170, 170, 170}, kGrey125{125, 125, 125}, kGrey100{100, 100, 100};
constexpr tRGB kMagenta{255, 0, 255};

// Draws into one buffer with an offset (a frame of a strip, a rectangle of a larger image).
class tPen {
public:
    tPen(cIKWBuffer* buffer, int32 dx, int32 dy) : mBuffer(buffer), mDx(dx), mDy(dy) {}
    uint32 Native(tRGB c) const { return mBuffer->ConvertRGBValueToNative(c.r, c.g, c.b); }
    void Point(int32 x, int32 y, tRGB c) const { mBuffer->SetPixel(x + mDx, y + mDy, Native(c)); }
    // Straight and 45-degree lines, and any other by Bresenham; both ends included.
    void Line(int32 x1, int32 y1, int32 x2, int32 y2, tRGB c) const {
        const int32 dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int32 sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int32 err = dx + dy;
        for (;;) {
            Point(x1, y1, c);
            if (x1 == x2 && y1 == y2)
                break;
            const int32 e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x1 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y1 += sy;
            }
        }
    }
    void Fill(int32 left, int32 top, int32 right, int32 bottom, tRGB c) const {
        mBuffer->Fill(Native(c), cJNRect(left + mDx, top + mDy, right + mDx, bottom + mDy), nullptr);
    }
    cIKWBuffer* Buffer() const { return mBuffer; }
    int32 Dx() const { return mDx; }
    int32 Dy() const { return mDy; }

private:
    cIKWBuffer* mBuffer;
    int32 mDx, mDy;
};

void Folder(const tPen& p) {
    p.Fill(1, 4, 16, 15, kFolder);
    p.Line(1, 4, 15, 4, kBlack);
    p.Line(1, 5, 1, 14, kBlack);
    p.Line(2, 14, 15, 14, kBlack);
    p.Line(15, 5, 15, 13, kBlack);
    p.Line(3, 3, 8, 3, kFolder);
    p.Line(3, 2, 8, 2, kBlack);
    p.Line(2, 3, 2, 4, kBlack);
    p.Line(9, 3, 9, 4, kBlack);
}

void Page(const tPen& p) {
    p.Fill(4, 2, 14, 15, kWhite);
    p.Line(3, 2, 3, 15, kMidGrey);
    p.Line(3, 1, 11, 1, kMidGrey);
    p.Line(12, 1, 14, 3, kMidGrey);
    p.Line(4, 15, 14, 15, kLightGrey);
    p.Line(14, 14, 14, 5, kLightGrey);
    p.Line(12, 2, 12, 3, kLightGrey);
    p.Line(3, 16, 15, 16, kBlack);
    p.Line(15, 15, 15, 4, kBlack);
    p.Line(12, 4, 14, 4, kBlack);
}

// The drive box, `up` pixels higher; the network drive's right edge is shorter.
void DriveBox(const tPen& p, int32 up, bool network) {
    auto y = [&](int32 v) { return v - up; };
    p.Fill(3, y(5), 15, y(11), kSilver);
    p.Line(2, y(12), 14, y(12), kBlack);
    p.Point(15, y(11), kBlack);
    if (network)
        p.Line(16, 9, 16, 3, kBlack);
    else
        p.Line(16, y(10), 16, y(5), kBlack);
    p.Line(3, y(4), 15, y(4), kDarkGrey);
    p.Line(15, y(5), 15, y(10), kDarkGrey);
    p.Line(2, y(11), 14, y(11), kDarkGrey);
    p.Line(1, y(6), 1, y(11), kDarkGrey);
    p.Point(2, y(5), kDarkGrey);
    p.Line(3, y(9), 12, y(9), kDarkGrey);
    p.Line(2, y(6), 13, y(6), kWhite);
    p.Line(3, y(10), 12, y(10), kWhite);
    p.Line(14, y(6), 14, y(10), kGrey144);
    p.Line(2, y(7), 2, y(10), kGrey208);
    p.Point(11, y(7), kGreen);
    p.Point(12, y(7), kDarkGreen);
}

void FlatDrive(const tPen& p) {
    p.Line(2, 15, 14, 15, kBlack);
    p.Point(15, 14, kBlack);
    p.Line(16, 13, 16, 10, kBlack);
    p.Line(2, 9, 15, 9, kDarkGrey);
    p.Line(15, 10, 15, 13, kDarkGrey);
    p.Line(2, 14, 14, 14, kDarkGrey);
    p.Line(1, 10, 1, 14, kDarkGrey);
    p.Line(3, 12, 12, 12, kDarkGrey);
    p.Line(3, 10, 13, 10, kWhite);
    p.Line(2, 10, 2, 13, kWhite);
    p.Line(5, 13, 12, 13, kWhite);
    p.Line(14, 10, 14, 13, kGrey144);
    p.Line(3, 11, 12, 11, kGrey175);
    p.Line(13, 11, 13, 13, kGrey175);
    p.Point(3, 13, kBrightGreen);
    p.Point(4, 13, kDarkGreen);
}

// The folder pictures of the two buttons, in frame 0's coordinates.
void ParentPicture(const tPen& p, tRGB fill, tRGB line) {
    p.Fill(4, 7, 17, 16, fill);
    p.Line(3, 6, 16, 6, line);
    p.Line(3, 6, 3, 16, line);
    p.Line(3, 16, 17, 16, line);
    p.Line(17, 7, 17, 16, line);
    p.Line(8, 8, 8, 13, line);
    p.Line(9, 13, 13, 13, line);
    p.Line(7, 9, 9, 9, line);
    p.Line(6, 10, 10, 10, line);
    p.Line(5, 5, 9, 5, fill);
    p.Line(4, 5, 4, 6, line);
    p.Line(10, 5, 10, 6, line);
    p.Line(5, 4, 9, 4, line);
}

void NewFolderPicture(const tPen& p, tRGB fill, tRGB line) {
    p.Fill(4, 9, 14, 16, fill);
    p.Line(3, 8, 13, 8, line);
    p.Line(3, 9, 3, 16, line);
    p.Line(4, 16, 14, 16, line);
    p.Line(14, 9, 14, 15, line);
    p.Line(5, 7, 8, 7, fill);
    p.Line(4, 7, 4, 8, line);
    p.Line(5, 6, 8, 6, line);
    p.Line(9, 7, 9, 8, line);
    p.Line(13, 7, 11, 5, line);
    p.Point(14, 6, line);
    p.Point(14, 4, line);
    p.Point(14, 2, line);
    p.Line(15, 7, 17, 5, line);
    p.Point(16, 8, line);
    p.Point(18, 8, line);
    p.Line(15, 9, 17, 11, line);
}

// A 32-bit buffer of the size, filled with magenta, magenta its colour key; null when it cannot be had.
cIKWBuffer* KeyedBuffer(uint32 width, uint32 height) {
    cIKWBuffer* made = nullptr;
    if (!nKWWinHost::Graphics().CreateBuffer(&made) || made == nullptr)
        return nullptr;
    if (!made->Init(width, height, MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        made->Release();
        return nullptr;
    }
    const uint32 magenta = made->ConvertRGBValueToNative(255, 0, 255);
    made->Fill(magenta, nullptr);
    made->SetTransparency(magenta);
    return made;
}

} // namespace

bool cKWWinFileBrowser::CreateDefaultIcon(uint32 type, cIKWBuffer* buffer, const cJNRect& rect) {
    if (buffer == nullptr)
        return false;
    const tPen p(buffer, rect.left, rect.top);
    const uint32 magenta = p.Native(kMagenta);
    buffer->Fill(magenta, rect, nullptr);
    buffer->SetTransparency(magenta);
    switch (type) {
    case kIconParent:
        Folder(p);
        p.Line(6, 6, 6, 12, kBlack);
        p.Line(7, 12, 12, 12, kBlack);
        p.Line(5, 7, 7, 7, kBlack);
        p.Line(4, 8, 8, 8, kBlack);
        break;
    case kIconFolder:
        Folder(p);
        break;
    case kIconFile:
        Page(p);
        break;
    case kIconDrive:
        DriveBox(p, 0, false);
        break;
    case kIconNetDrive:
        DriveBox(p, 2, true);
        p.Line(8, 10, 9, 10, kBlack);
        p.Point(9, 11, kBlack);
        p.Line(1, 13, 6, 13, kBlack);
        p.Line(11, 13, 16, 13, kBlack);
        p.Line(7, 14, 9, 14, kBlack);
        p.Line(10, 12, 10, 14, kBlack);
        p.Point(8, 11, kLightGrey);
        p.Line(1, 12, 6, 12, kLightGrey);
        p.Line(11, 12, 16, 12, kLightGrey);
        p.Line(7, 12, 8, 12, kDarkGreen);
        p.Line(9, 12, 9, 13, kDarkGreen);
        p.Point(7, 13, kYellow);
        break;
    case kIconDisc:
        FlatDrive(p);
        gfx2d::JNDrawDrawCircle(buffer, rect.left + 4, rect.top + 1, rect.left + 16, rect.top + 13, p.Native(kBlack), 1);
        gfx2d::JNDrawDrawCircle(buffer, rect.left + 5, rect.top + 2, rect.left + 15, rect.top + 12, p.Native(kGrey191),
                                5);
        p.Point(10, 7, kMagenta);
        for (const auto& [x, y] : {std::pair{9, 7}, {10, 6}, {11, 7}, {10, 8}})
            p.Point(x, y, kBlack);
        break;
    case kIconFloppy:
        FlatDrive(p);
        p.Line(9, 2, 9, 8, kDarkGrey);
        p.Line(10, 1, 15, 1, kDarkGrey);
        p.Line(16, 2, 16, 8, kBlack);
        p.Line(10, 9, 15, 9, kBlack);
        p.Line(10, 6, 15, 6, kSilver);
        p.Line(10, 7, 10, 8, kSilver);
        p.Line(15, 7, 15, 8, kSilver);
        p.Line(11, 7, 14, 7, kMidGrey);
        p.Point(11, 8, kMidGrey);
        p.Point(14, 8, kMidGrey);
        p.Point(12, 8, kBlack);
        p.Point(15, 4, kBlack);
        break;
    default:
        break;
    }
    return true;
}

bool cKWWinFileBrowser::CreateDefaultButtonBuffer(uint32 type, cIKWBuffer*& out) {
    out = KeyedBuffer(84, 22);
    if (out == nullptr)
        return false;
    const tPen whole(out, 0, 0);
    whole.Line(63, 0, 63, 20, kWhite);
    whole.Line(64, 0, 82, 0, kWhite);
    whole.Line(63, 21, 83, 21, kGrey100);
    whole.Line(83, 0, 83, 20, kGrey100);
    for (int32 frame = 0; frame < 4; ++frame) {
        const tPen p(out, frame * 21, 0);
        const tRGB fill = frame == 0 ? kGrey170 : kFolder;
        const tRGB line = frame == 0 ? kGrey125 : kBlack;
        if (type == kButtonParent)
            ParentPicture(p, fill, line);
        else if (type == kButtonNewFolder)
            NewFolderPicture(p, fill, line);
    }
    return true;
}

bool cKWWinFileBrowser::CreateComboDownArrowBuffer(cIKWBuffer*& out) {
    out = KeyedBuffer(64, 15);
    if (out == nullptr)
        return false;
    for (int32 frame = 0; frame < 4; ++frame) {
        const tPen p(out, frame * 16, 0);
        p.Line(4, 5, 11, 5, kBlack);
        p.Line(5, 6, 10, 6, kBlack);
        p.Line(6, 7, 9, 7, kBlack);
        p.Line(7, 8, 8, 8, kBlack);
    }
    return true;
}
