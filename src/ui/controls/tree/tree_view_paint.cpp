// The tree view's visible half: the row walk that lists the expanded part of the tree and measures
// it, the drawing buffer, the scroll bars and their ranges, the default images and the image list,
// and painting: tree lines, expand boxes, icons and texts composed in the buffer, which is then
// copied to the window. Geometry: B the box size, G the icon gutter, W the widest image, RH the
// row height, c = (W - B) / 2 when icons are shown and wider than the box; a level is c + B + G.
#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/jn_sys_serv_ptr.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/draw/kw_draw_system_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree/tree_view.h"
#include "ui/interfaces/kw_font_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

int32 CeilDiv(int32 a, int32 b) {
    return b > 0 ? int32((int64(a) + b - 1) / b) : 0;
}

// A buffer of `size` x `size` in the screen's 32-bit type; null when it cannot be made.
cIKWBuffer* MakeSquare(uint32 size) {
    cIKWBuffer* made = nullptr;
    if (!nKWWinHost::Graphics().CreateBuffer(&made) || made == nullptr)
        return nullptr;
    if (!made->Init(size, size, MakeColorType(cKWBufferColorType::kColorTypeARGB8888))) {
        made->Release();
        return nullptr;
    }
    return made;
}

// The triangle (0, 0), (size / 2, size), (size, 0) filled: the pixels whose centres lie inside.
void FillDownTriangle(cIKWBuffer* buffer, uint32 size, uint32 colour) {
    const double s = double(size);
    for (uint32 y = 0; y < size; ++y) {
        const double cy = double(y) + 0.5;
        const double left = cy * 0.5, right = s - cy * 0.5;
        for (uint32 x = 0; x < size; ++x) {
            const double cx = double(x) + 0.5;
            if (cx >= left && cx < right)
                buffer->SetPixel(int32(x), int32(y), colour);
        }
    }
}

} // namespace

uint32 cKWWinTreeView::box_offset() const {
    if (has_flag(kDisplayNodeIcons) && mIconWidth > mBoxSize)
        return (mIconWidth - mBoxSize) / 2;
    return 0;
}

uint32 cKWWinTreeView::native(uint32 packed) {
    if (mpBuffer != nullptr)
        return mpBuffer->ConvertRGBValueToNative(uint8(packed >> 16), uint8(packed >> 8), uint8(packed));
    return ConvertPackedRGBToNative(packed);
}

// ---- The image list ----

bool cKWWinTreeView::AddDefaultImage(TV_DefaultImageHandle handle, cIKWBuffer* buffer, const cJNRect& rect) {
    if (handle < 0 || handle > 3)
        return false;
    if (mImages.size() < size_t(handle) + 1)
        mImages.resize(size_t(handle) + 1);
    IconImage& slot = mImages[size_t(handle)];
    nKWControls::ExchangeRef(slot.buffer, buffer);
    slot.source = rect;
    if (buffer == nullptr) {
        slot.source = cJNRect();
        InvalidateSelfAndParents();
        return true;
    }
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        slot.source = cJNRect(0, 0, int32(buffer->Width()), int32(buffer->Height()));
    mIconWidth = std::max(mIconWidth, uint32(slot.source.Width()));
    if (uint32(slot.source.Height()) > mRowHeight)
        mRowHeight = uint32(slot.source.Height()) + 2;
    changed();
    return true;
}

int32 cKWWinTreeView::AddImage(cIKWBuffer* buffer, const cJNRect& rect) {
    if (buffer == nullptr)
        return -1;
    IconImage image;
    nKWControls::ExchangeRef(image.buffer, buffer);
    image.source = rect;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        image.source = cJNRect(0, 0, int32(buffer->Width()), int32(buffer->Height()));
    mIconWidth = std::max(mIconWidth, uint32(image.source.Width()));
    if (uint32(image.source.Height()) > mRowHeight)
        mRowHeight = uint32(image.source.Height()) + 2;
    mImages.push_back(image);
    changed();
    return int32(mImages.size() - 1);
}

bool cKWWinTreeView::GetImage(int32 index, cIKWBuffer** buffer, cJNRect& rect) {
    if (index < 0 || size_t(index) >= mImages.size())
        return false;
    if (buffer != nullptr)
        *buffer = mImages[size_t(index)].buffer;
    rect = mImages[size_t(index)].source;
    return true;
}

bool cKWWinTreeView::GetImage(int32 index, cJNRect& rect) {
    return GetImage(index, nullptr, rect);
}

bool cKWWinTreeView::ClearImageList() {
    if (mImages.size() <= 4)
        return true;
    for (size_t i = 4; i < mImages.size(); ++i)
        nKWControls::DropRef(mImages[i].buffer);
    mImages.resize(4);
    changed();
    return true;
}

// Entries 0..3 the control makes itself where the list has no buffer: blue and red squares
// (normal and selected), blue and red triangles pointing down (expanded) on the transparent colour.
void cKWWinTreeView::make_default_images() {
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm == nullptr)
        return;
    for (int32 k = 0; k < 4; ++k) {
        if (size_t(k) < mImages.size() && mImages[size_t(k)].buffer != nullptr)
            continue;
        cIKWBuffer* image = MakeSquare(kMaxBoxSize);
        if (image == nullptr)
            continue;
        const bool red = (k & 1) != 0;
        const uint32 colour = image->ConvertRGBValueToNative(red ? 220 : 0, 0, red ? 0 : 150);
        if (k < 2) {
            image->Fill(colour, nullptr);
        } else {
            uint8 r = 0, g = 0, b = 0;
            wcm->DefaultColor(kTransparentColorID, r, g, b);
            const uint32 clear = image->ConvertRGBValueToNative(r, g, b);
            image->SetTransparency(clear);
            image->Fill(clear, nullptr);
            FillDownTriangle(image, kMaxBoxSize, colour);
        }
        AddDefaultImage(k, image, cJNRect());
        image->Release();
    }
}

// ---- Rows and measures ----

void cKWWinTreeView::walk_rows(Node* node, int32 depth, int32& widest) {
    if (node->isRoot && !GetTVFlag(kDisplayRoot)) {
        for (Node* child : node->children)
            walk_rows(child, depth, widest);
        return;
    }
    node->row = uint32(mRows.size());
    node->listed = true;
    mRows.push_back(node);
    // In 64 bits: the gutters and sizes may be a script's, as large as the range.
    const int64 c = int32(box_offset());
    const int64 iconX =
        node->isRoot ? 0 : c + int64(depth) * int32(level_width()) + int64(int32(mBoxSize + mIconGutter));
    const int64 textX = iconX + int32(mIconWidth + mIconGutter);
    int32 textWidth = 0;
    if (node->font != nullptr)
        textWidth = node->font->GetStringWidth(node->text.Data(), node->text.Strlen());
    widest = JNSaturateToInt32(std::max<int64>(widest, textX + textWidth + 3));
    if (node->expanded)
        for (Node* child : node->children)
            walk_rows(child, node->isRoot ? depth : depth + 1, widest);
}

void cKWWinTreeView::RecalculateAll() {
    if (mShutDown) {
        forget_rows();
        return;
    }
    // A buffer refused before (the private buffers' memory was taken, or there was none for it) is
    // asked for again once the tree has changed since (its rows, its images or its size); a layout
    // made again just for a refusal leaves it gone.
    if (mNeedsRecalc)
        make_buffer();
    for (auto& [handle, node] : mNodes)
        node->listed = false;
    mRows.clear();
    int32 widest = 0;
    if (mpRoot != nullptr)
        walk_rows(mpRoot, 0, widest);
    mRowCount = int32(mRows.size());
    mNeedsRecalc = false;
    const int32 rh = std::max(int32(mRowHeight), 1);
    const int32 winW = GetW(), winH = GetH();

    // In 64 bits: the row height may be a script's, as large as the range. A buffer that tall is
    // refused by its Init when the tree is painted, and the tree then paints its background only.
    int64 contentH = int64(mRowCount) * rh;
    if (winH < contentH)
        contentH = int64(rh) + winH;
    mPictureW = mRowCount > 0 ? uint32(std::max(widest, 1)) : 1;
    mPictureH = mRowCount > 0 ? uint32(gfx2d::Saturate32(std::max<int64>(contentH, 1))) : 1;
    const int32 bufferW = picture_width();
    const int32 bufferH = picture_height();

    update_scroll_bars();
    set_bar_ranges();
    if (mpHBar == nullptr)
        mHOffset = 0;
    if (mpVBar == nullptr)
        mTopRow = 0;
    else
        mTopRow = std::clamp(mpVBar->GetValue(), 0, std::max(mRowCount - 1, 0));

    const int32 thick = int32(mBarThickness);
    const int32 clientW = int32(std::max<int64>(
        std::min<int64>(int64(winW) - 2 * int64(int32(mGutterX)) - (mpVBar != nullptr ? thick : 0), bufferW),
        0));
    const int32 clientH = int32(std::max<int64>(
        std::min<int64>(int64(winH) - 2 * int64(int32(mGutterY)) - (mpHBar != nullptr ? thick : 0), bufferH),
        0));
    mSource = cJNRect(0, 0, clientW, clientH);
    mDestination = cJNRect(int32(mGutterX), int32(mGutterY), int32(mGutterX) + clientW, int32(mGutterY) + clientH);
    mVisibleRows = clientH / rh;
    mPageRows = CeilDiv(clientH, rh);
    mBottomRow = std::min(mTopRow + mPageRows - 1, mRowCount - 1);
}

// ---- Scroll bars ----

cIKWWinScrollbarControl* cKWWinTreeView::create_bar(bool vertical) {
    cIKWWinScrollbarControl*& held = vertical ? mpVBar : mpHBar;
    if (held != nullptr)
        return held;
    const uint32 id = vertical ? kVerticalBarID : kHorizontalBarID;
    cIKWWinCtrlMgr* wcm = JN::WCM();
    if (wcm == nullptr || ChildExists(id))
        return nullptr;
    cIKWWinScrollbar* made = wcm->CreateScrollbar(id, vertical ? 2 : 1, 0, 0, 0);
    if (made == nullptr)
        return nullptr;
    void* face = nullptr;
    if (made->QueryInterface(nKWControlIDs::kIScrollbar, &face)) {
        held = static_cast<cIKWWinScrollbarControl*>(face);
        cJNRect rect;
        cIKWBuffer* image = nullptr;
        int32 extra = 0;
        cIKWWin* window = held->AsIKWWin();
        if (held->GetImage(rect, image, extra) && image != nullptr) {
            mBarThickness = uint32(vertical ? window->GetW() : window->GetH());
        } else {
            mBarThickness = 16;
            if (vertical)
                window->SetW(16);
            else
                window->SetH(16);
        }
        ChildAdd(window);
    }
    made->Release();
    return held;
}

void cKWWinTreeView::remove_bar(bool vertical) {
    cIKWWinScrollbarControl*& held = vertical ? mpVBar : mpHBar;
    if (held == nullptr)
        return;
    cIKWWin* window = held->AsIKWWin();
    if (!mShutDown || ChildExists(window))
        ChildDelete(window);
    nKWControls::DropRef(held);
}

bool cKWWinTreeView::update_scroll_bars() {
    const int32 rh = std::max(int32(mRowHeight), 1);
    // In 64 bits: a script may give the window any area, even one turned over.
    const int64 winW = GetW(), winH = GetH();
    const int64 bufferW = picture_width();
    const int64 overflowX = 2 * int64(int32(mGutterX)) + (mRowCount > 0 ? bufferW : 0) - winW;
    const int64 fitting = (winH - 2 * int64(int32(mGutterY))) / rh;
    const int64 overflowY = mRowCount - fitting;
    const int32 thick = int32(mBarThickness != 0 ? mBarThickness : 16);
    bool wantH = overflowX > 0, wantV = overflowY > 0;
    if (wantH && !wantV)
        wantV = overflowY + CeilDiv(thick, rh) > 0;
    else if (wantV && !wantH)
        wantH = overflowX + thick > 0;
    if (wantH)
        create_bar(false);
    else
        remove_bar(false);
    if (wantV)
        create_bar(true);
    else
        remove_bar(true);
    const int32 t = int32(mBarThickness);
    if (mpVBar != nullptr)
        mpVBar->AsIKWWin()->SetArea(JNSaturateToInt32(winW - t), 0, int32(winW),
                                    JNSaturateToInt32(winH - (mpHBar != nullptr ? t : 0)));
    if (mpHBar != nullptr)
        mpHBar->AsIKWWin()->SetArea(0, JNSaturateToInt32(winH - t),
                                    JNSaturateToInt32(winW - (mpVBar != nullptr ? t : 0)), int32(winH));
    return true;
}

void cKWWinTreeView::set_bar_ranges() {
    const int32 rh = std::max(int32(mRowHeight), 1);
    const int32 t = int32(mBarThickness);
    auto apply = [](cIKWWinScrollbarControl* bar, int32 maximum, uint32 lines, uint32 pages) {
        int32 low = 0, high = 0;
        bar->GetMinMax(low, high);
        if (high != maximum) {
            // A new range keeps the thumb's fraction of the track, which moves the value: a node
            // opened below the view would scroll the view in proportion. The rows shown stay.
            const int32 kept = bar->GetValue();
            bar->SetMinMax(0, maximum);
            bar->SetLineAndPageCount(lines, pages);
            bar->SetValue(std::min(kept, maximum));
        }
        if (bar->GetValue() > maximum)
            bar->SetValue(maximum);
    };
    if (mpHBar != nullptr) {
        const int32 bufferW = picture_width();
        const int32 maximum = JNSaturateToInt32(
            std::max<int64>(2 * int64(int32(mGutterX)) + bufferW - GetW() + (mpVBar != nullptr ? t : 0), 0));
        apply(mpHBar, maximum, uint32(maximum), uint32(maximum));
    }
    if (mpVBar != nullptr) {
        const int32 fit = int32(std::max<int64>((int64(GetH()) - 2 * int64(int32(mGutterY))) / rh, 0));
        const int32 maximum = JNSaturateToInt32(
            std::max<int64>(int64(mRowCount) - fit + (mpHBar != nullptr ? CeilDiv(t, rh) : 0), 0));
        apply(mpVBar, maximum, uint32(maximum), fit != 0 ? uint32((fit + mRowCount - 1) / fit) : uint32(maximum));
    }
}

bool cKWWinTreeView::DoMessage(cKWMessage& message) {
    if (message.type == nKWWinMsg::kCommand && message.data1 == cKWWinSlider::kValueChanged) {
        if (message.data2 == kHorizontalBarID && mpHBar != nullptr) {
            mHOffset = mpHBar->GetValue();
            InvalidateSelfAndParents();
        } else if (message.data2 == kVerticalBarID && mpVBar != nullptr) {
            mTopRow = mpVBar->GetValue();
            mBottomRow = std::min(mTopRow + mPageRows - 1, mRowCount - 1);
            InvalidateSelfAndParents();
        }
    }
    return cKWWin::DoMessage(message);
}

// ---- Painting ----

bool cKWWinTreeView::size_picture() {
    if (mpBuffer == nullptr)
        return false;
    if (mpBuffer->IsReady() && mpBuffer->Width() == mPictureW && mpBuffer->Height() == mPictureH)
        return true;
    mpBuffer->Uninitialize();
    nJNSysServ::tDrawSystem drawSystem;
    if ((!drawSystem ||
         drawSystem->TakePrivateBufferShare(int32(mPictureW), int32(mPictureH), mBufferShare)) &&
        mpBuffer->Init(mPictureW, mPictureH, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)))
        return true;
    mBufferShare.Release();
    nKWControls::DropRef(mpBuffer);
    return false;
}

bool cKWWinTreeView::KWPaint() {
    if (mNeedsRecalc)
        RecalculateAll();
    // A buffer refused at the layout's size is gone: the layout is made again without one.
    if (mpBuffer != nullptr && !size_picture())
        RecalculateAll();
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect area = *GetAreaToDrawTo();
    if (GetTVFlag(kPaintBackground) && context != nullptr) {
        context->SetColor(mBackground == kUnset ? 0xffffffffu : mBackground);
        context->Fill(area);
    }
    if (mRowCount == 0 || mpBuffer == nullptr)
        return true;
    if (mSelectionNeedsUpdate) {
        mSelectionNeedsUpdate = false;
        update_selection_list();
    }
    if (GetTVFlag(kPaintBackground))
        mpBuffer->Fill(native(mBackground), nullptr);
    int32 row = 0;
    std::vector<bool> levels;
    bool stop = false;
    draw_node(mpRoot, row, 0, levels, false, stop);
    if (context != nullptr) {
        cJNRect source = mSource;
        source.left += mHOffset;
        source.right += mHOffset;
        const cJNRect destination(area.left + mDestination.left, area.top + mDestination.top,
                                  area.left + mDestination.right, area.top + mDestination.bottom);
        context->Blt(mpBuffer, source, destination);
    }
    return true;
}

void cKWWinTreeView::draw_node(Node* node, int32& row, int32 depth, std::vector<bool>& levels, bool last,
                               bool& stop) {
    node->boxDrawn = node->textDrawn = node->iconDrawn = false;
    auto drawChildren = [&](int32 childDepth) {
        for (size_t i = 0; i < node->children.size() && !stop; ++i) {
            const bool lastChild = i + 1 == node->children.size();
            levels.push_back(!lastChild);
            draw_node(node->children[i], row, childDepth, levels, lastChild, stop);
            levels.pop_back();
        }
    };
    if (node->isRoot && !GetTVFlag(kDisplayRoot)) {
        drawChildren(depth);
        return;
    }
    // In 64 bits, each point held in range as it is drawn: the sizes and gutters may be a script's,
    // as large as the range.
    const int64 rh = int32(mRowHeight);
    const int64 B = int32(mBoxSize), G = int32(mIconGutter), c = int32(box_offset());
    const int64 level = int32(level_width());
    const int64 x = node->isRoot ? 0 : c + depth * level;
    const int64 y = rh * (int64(row) - mTopRow);
    const bool drawn = row >= mTopRow;
    const bool lines = GetTVFlag(kDisplayTreeLines);
    const uint32 colour = mLineColor == kUnset ? MakeFillColor(0, 0, 0) : mLineColor;
    const uint32 thick = std::max(mLineThickness, 1u);
    auto line = [&](int64 x1, int64 y1, int64 x2, int64 y2) {
        mpBuffer->DrawLine(JNSaturateToInt32(x1), JNSaturateToInt32(y1), JNSaturateToInt32(x2),
                           JNSaturateToInt32(y2), int32(colour), thick);
    };
    if (lines && drawn && !node->isRoot) {
        for (size_t i = 0; i < levels.size(); ++i)
            if (int32(i) != depth && levels[i]) {
                const int64 lx = int64(i) * level + c + B / 2;
                line(lx, y, lx, y + rh);
            }
        const int64 yb = y + (rh - B) / 2;
        const int64 h = B / 2;
        if (!node->children.empty()) {
            const int64 m = (B % 2 == 0) ? (h % 2 == 1 ? h : h - 1) : (h % 2 == 0 ? h : h - 1);
            const int64 l = (B - m) / 2;
            line(x, yb, x + B - 1, yb);
            line(x + B - 1, yb, x + B - 1, yb + B - 1);
            line(x, yb + B - 1, x + B - 1, yb + B - 1);
            line(x, yb, x, yb + B - 1);
            node->box = cJNRect(JNSaturateToInt32(x), JNSaturateToInt32(yb), JNSaturateToInt32(x + B),
                                JNSaturateToInt32(yb + B));
            node->boxDrawn = true;
            line(x + l, yb + h, x + l + m, yb + h);
            if (!node->expanded)
                line(x + h, yb + l, x + h, yb + l + m);
        } else {
            const bool above = GetTVFlag(kDisplayRoot) || row != 0;
            line(x + h, yb + h, x + B, yb + h);
            if (above)
                line(x + h, yb, x + h, yb + h);
            if (!last)
                line(x + h, yb + h, x + h, yb + B);
            line(x + B, yb + h, GetTVFlag(kDisplayNodeIcons) ? x + B + G : x + 2 * B + G, yb + h);
            if (above)
                line(x + h, y, x + h, yb);
            if (!last)
                line(x + h, yb + B, x + h, y + rh);
        }
    }
    const int64 iconOffset = node->isRoot ? 0 : B + G;
    if (drawn) {
        if (lines && node->expanded && !node->children.empty()) {
            const int64 lx = x + c + B / 2 + iconOffset;
            line(lx, y + rh / 2, lx, y + rh);
        }
        draw_item(mpBuffer, node, JNSaturateToInt32(x + iconOffset), JNSaturateToInt32(y), true);
    }
    ++row;
    if (row > mBottomRow) {
        stop = true;
        return;
    }
    if (node->expanded && !node->children.empty())
        drawChildren(node->isRoot ? depth : depth + 1);
}

void cKWWinTreeView::draw_item(cIKWBuffer* buffer, Node* node, int32 x, int32 y, bool own) {
    const int32 rh = int32(mRowHeight);
    if (GetTVFlag(kDisplayNodeIcons)) {
        const bool open = node->expanded && !node->children.empty();
        int32 slot = open ? (node->selected ? 3 : 2) : (node->selected ? 1 : 0);
        // An unset slot falls back to the plainer choice: 3 to 2, 2 and 1 to 0.
        while (slot >= 0 && node->icons[slot] == -1)
            slot = slot == 3 ? 2 : slot == 0 ? -1 : 0;
        if (slot >= 0) {
            const int32 index = node->icons[slot];
            if (index >= 0 && size_t(index) < mImages.size() && mImages[size_t(index)].buffer != nullptr) {
                const IconImage& image = mImages[size_t(index)];
                const int32 w = image.source.Width(), h = image.source.Height();
                const int64 ix = int64(x) + (int64(int32(mIconWidth)) - w) / 2,
                            iy = int64(y) + (int64(rh) - h) / 2;
                const cJNRect placed(JNSaturateToInt32(ix), JNSaturateToInt32(iy), JNSaturateToInt32(ix + w),
                                     JNSaturateToInt32(iy + h));
                buffer->Blt(image.buffer, image.source, placed, nullptr);
                if (own) {
                    node->iconRect = placed;
                    node->iconDrawn = true;
                }
            }
        }
    }
    const int32 left = JNSaturateToInt32(int64(x) + int32(mIconWidth + mIconGutter));
    const int32 width =
        node->font != nullptr ? node->font->GetStringWidth(node->text.Data(), node->text.Strlen()) : 0;
    const cJNRect text(left, y, JNSaturateToInt32(int64(left) + width + 3), JNSaturateToInt32(int64(y) + rh));
    auto toBuffer = [&](uint32 n) {
        uint8 r = 0, g = 0, b = 0;
        if (!ConvertNativeToRGB(n, r, g, b))
            return n;
        return buffer->ConvertRGBValueToNative(r, g, b);
    };
    uint32 fg = node->colors[kColorForeground], bg = node->colors[kColorBackground];
    if (node->selected) {
        const uint32 highlight = toBuffer(mDefaultColors[kColorHighlightedBackground]);
        if (mDropBetween) {
            uint8 r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
            buffer->ConvertNativeValueToRGB(toBuffer(mDefaultColors[kColorBackground]), r1, g1, b1);
            buffer->ConvertNativeValueToRGB(highlight, r2, g2, b2);
            buffer->Fill(buffer->ConvertRGBValueToNative(uint8((r1 + r2) / 2), uint8((g1 + g2) / 2),
                                                         uint8((b1 + b2) / 2)),
                         text, nullptr);
            buffer->Fill(
                highlight,
                cJNRect(0, y, int32(buffer->Width()), JNSaturateToInt32(int64(y) + (int64(rh) + 2) / 4)),
                nullptr);
        } else {
            buffer->Fill(highlight, text, nullptr);
        }
        fg = node->colors[kColorHighlightedForeground];
        bg = node->colors[kColorHighlightedBackground];
    }
    if (node->font != nullptr)
        node->font->DrawTextLine(buffer, JNSaturateToInt32(int64(left) + 3), JNSaturateToInt32(int64(y) + 1),
                                 node->text.Data(), node->text.Strlen(), fg, bg, nullptr, nullptr);
    if (own) {
        node->textRect = text;
        node->textDrawn = true;
    }
}
