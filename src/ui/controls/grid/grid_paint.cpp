// The grid's painting: background, grid lines, column and row headings, cells and outlines, drawn
// into the window's buffer. Each grid line and each cell is first offered to the owner-draw target,
// which may draw it itself. Only the painted range (the visible cells and at most one more in each
// direction) is walked, and of it only the columns and rows that cross the window, with column and
// row edges accumulated on the way.
//
// Cell colours are native pixel words written straight into the buffer; the grid-line, fill and
// highlight colours are packed colours handed to the draw context.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/messages/kw_message.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/controls/grid/grid.h"
#include "ui/controls/scroll_bar.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kGridLockFill = 0x8001;
constexpr uint32 kLockBlt = 0x8010;

cJNRect Overlap(const cJNRect& a, const cJNRect& b) {
    cJNRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom));
    if (r.right <= r.left || r.bottom <= r.top)
        return cJNRect(0, 0, 0, 0);
    return r;
}

// Moved into drawing coordinates; areas a script's gutters push to the ends of the range stay in it.
cJNRect Offset(cJNRect r, int32 dx, int32 dy) {
    return cJNRect(JNSaturateToInt32(int64(r.left) + dx), JNSaturateToInt32(int64(r.top) + dy),
                   JNSaturateToInt32(int64(r.right) + dx), JNSaturateToInt32(int64(r.bottom) + dy));
}

// The last pixel before an edge.
int32 Before(int32 edge) {
    return JNSaturateToInt32(int64(edge) - 1);
}

void FillBuffer(cIKWBuffer* buffer, uint32 color, const cJNRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || !buffer->Lock(kGridLockFill))
        return;
    buffer->Fill(color, rect, nullptr);
    buffer->Unlock(kGridLockFill);
}

} // namespace

bool cKWWinGrid::SetOwnerDrawNotification(cIKWMessageTarget* target) {
    if (target != nullptr)
        target->AddRef();
    if (mpOwnerDrawTarget != nullptr)
        mpOwnerDrawTarget->Release();
    const bool changed = target != mpOwnerDrawTarget;
    mpOwnerDrawTarget = target;
    if (changed)
        Invalidate();
    return true;
}

bool cKWWinGrid::GetBufferToDrawTo(cIKWBuffer*& buffer, cJNRect& area) {
    buffer = cKWWin::GetBufferToDrawTo();
    area = *GetAreaToDrawTo();
    return true;
}

bool cKWWinGrid::OfferToOwner(uint32 id, OwnerDrawInfo& info) {
    if (mpOwnerDrawTarget == nullptr)
        return true;
    cKWMessage message{id, reinterpret_cast<uintptr_t>(static_cast<cIKWWinGrid*>(this)),
                       reinterpret_cast<uintptr_t>(&info), 0};
    return mpOwnerDrawTarget->DoMessage(message);
}

cJNRect cKWWinGrid::LineAdjusted(const OwnerDrawInfo& info) {
    cJNRect r = *info.cellRect;
    if (IsFlagSet(kFlagColumnGrid) && mColumnGridColor != kColorUnset)
        r.left = JNSaturateToInt32(int64(r.left) + mLineThickness[0]);
    if (IsFlagSet(kFlagRowGrid) && mRowGridColor != kColorUnset)
        r.top = JNSaturateToInt32(int64(r.top) + mLineThickness[1]);
    return r;
}

void cKWWinGrid::DrawCellBackground(OwnerDrawInfo& info) {
    cJNRect r = LineAdjusted(info);
    if (info.clipRect != nullptr)
        r = Overlap(r, *info.clipRect);
    const CellFormat& f = *info.format;
    if (info.selected) {
        if (f.colors[5] != kColorUnset && !IsFlagSet(kFlagHighlightCellData))
            FillBuffer(info.buffer, f.colors[5], r);
    } else if (f.colors[1] != kColorUnset) {
        FillBuffer(info.buffer, f.colors[1], r);
    }
}

void cKWWinGrid::CalcCellDrawingParams(const cIKWString& text, const OwnerDrawInfo& info, cJNRect& rect,
                                       int32& style, uint32& textColor, uint32& backColor) {
    const CellFormat& f = *info.format;
    const int32 h = f.font != nullptr ? int32(f.font->CharHeight(text.Data(), text.Strlen())) : 0;
    style = f.hAlign == kAlignCenterH ? 1 : (f.hAlign == kAlignRight ? 2 : 0);
    // Cell gutters from a script may put the rectangle's edges anywhere: the sums are held to the range.
    if (f.vAlign == kAlignCenterV) {
        rect.top = JNSaturateToInt32((int64(rect.top) + rect.bottom) / 2 - h / 2);
        rect.bottom = JNSaturateToInt32(int64(rect.top) + h);
    } else if (f.vAlign != kAlignTop) {
        rect.top = JNSaturateToInt32(int64(rect.bottom) - h);
    }
    const int first = info.selected ? 4 : (info.enabled ? 0 : 2);
    textColor = f.colors[first];
    backColor = f.colors[first + 1];
}

void cKWWinGrid::DrawHeading(OwnerDrawInfo& info, const cJNString& text) {
    DrawCellBackground(info);
    const CellFormat& f = *info.format;
    if (f.font == nullptr || text.Strlen() == 0)
        return;
    cJNRect rect = *info.cellRect;
    int32 style = 0;
    uint32 textColor = 0, backColor = 0;
    CalcCellDrawingParams(text, info, rect, style, textColor, backColor);
    f.font->DrawTextParagraph(info.buffer, rect, text.Data(), text.Strlen(), style, textColor, backColor,
                              info.cellRect, nullptr);
}

void cKWWinGrid::DrawCell(OwnerDrawInfo& info) {
    cJNRect background = LineAdjusted(info);
    if (info.clipRect != nullptr)
        background = Overlap(background, *info.clipRect);
    if (!IsFlagSet(kFlagCellOverlap))
        DrawCellBackground(info);
    cJNRect content = LineAdjusted(info);
    content.left = JNSaturateToInt32(int64(content.left) + mCellGutters[0]);
    content.top = JNSaturateToInt32(int64(content.top) + mCellGutters[1]);
    content.right = JNSaturateToInt32(int64(content.right) - mCellGutters[2]);
    content.bottom = JNSaturateToInt32(int64(content.bottom) - mCellGutters[3]);
    const CellData* record = info.cellData;
    if (record == nullptr || record->data == nullptr)
        return;
    const CellFormat& f = *info.format;
    if (record->type == kCellTypeText) {
        // Without a font there is nothing to draw the text with; the cell keeps its background.
        if (f.font == nullptr)
            return;
        const auto& text = *static_cast<const cJNString*>(record->data);
        int32 style = 0;
        uint32 textColor = 0, backColor = 0;
        cJNRect clip = background;
        if (IsFlagSet(kFlagCellOverlap)) {
            content.right = info.cellArea->right;
            clip.right = info.cellArea->right;
        }
        const cJNRect unaligned = content;
        CalcCellDrawingParams(text, info, content, style, textColor, backColor);
        if (backColor != kColorUnset && IsFlagSet(kFlagHighlightCellData)) {
            cIKWDrawContext* context = info.drawContext;
            context->SetColor(0xff000000u | ConvertNativeToPackedRGB(backColor));
            const char* rest = text.Data();
            uint32 left = text.Strlen();
            const uint32 width = uint32(std::max(unaligned.Width(), 0));
            while (left > 0) {
                int32 lineWidth = 0;
                const uint32 n = f.font->CalculateWordsToFitInWidth(rest, left, width, &lineWidth,
                                                                    cIKWFont::WordWrapMode(2));
                // A font that takes no character would never end the walk.
                if (n == 0 || n > left)
                    break;
                const cJNRect band = Overlap(
                    cJNRect(content.left, content.top, JNSaturateToInt32(int64(content.left) + lineWidth), content.bottom),
                    clip);
                if (band.right > band.left)
                    context->Fill(band);
                rest += n;
                left -= n;
            }
        }
        f.font->DrawTextParagraph(info.buffer, content, text.Data(), text.Strlen(), style, textColor, backColor,
                                  &clip, nullptr);
    } else if (record->type == kCellTypeBitmap) {
        auto* image = static_cast<cIKWBuffer*>(record->data);
        cJNRect source;
        image->GetBufferArea(source);
        const int32 w = source.Width(), h = source.Height();
        int64 left = content.left, top = content.top;
        if (f.hAlign == kAlignCenterH)
            left = int64(content.left) + content.Width() / 2 - w / 2;
        else if (f.hAlign == kAlignRight)
            left = int64(content.right) - w;
        if (f.vAlign == kAlignCenterV)
            top = int64(content.top) + content.Height() / 2 - h / 2;
        else if (f.vAlign == kAlignBottom)
            top = int64(content.bottom) - h;
        cJNRect clip = background;
        if (IsFlagSet(kFlagCellOverlap))
            clip.right = info.cellArea->right;
        if (info.buffer->Lock(kLockBlt)) {
            info.buffer->Blt(image, source,
                             cJNRect(JNSaturateToInt32(left), JNSaturateToInt32(top), JNSaturateToInt32(left + w),
                                     JNSaturateToInt32(top + h)),
                             &clip);
            info.buffer->Unlock(kLockBlt);
        }
    }
}

cKWWinGrid::Crossing cKWWinGrid::CrossingWindow(bool columns, int64 first, int64 end, int64 edge, int64 low,
                                               int64 high) {
    Crossing out{end, edge, {}};
    // Those that end before the window are passed over; the first that reaches into it starts the
    // list.
    int64 far = edge;
    int32 size = 0;
    const int64 at = WalkToEdge(columns, first, end, far, low, &size);
    if (at >= end)
        return out;
    out.first = at;
    out.edge = far - size;
    out.sizes.push_back(size);
    // Then every one that starts inside it.
    for (int64 i = at + 1; i < end && far <= high;) {
        const SizeRun run = RunFrom(columns, i, end);
        int64 take = 1;
        if (run.size > 0)
            take = std::min(run.count, (high - far) / run.size + 1);
        else if (run.size == 0)
            take = run.count;
        out.sizes.insert(out.sizes.end(), size_t(take), run.size);
        far += take * run.size;
        i += take;
        if (take < run.count)
            break;
    }
    return out;
}

bool cKWWinGrid::KWPaint() {
    if (mRecalcNeeded)
        RecalculateAll();
    mInvalidatePending = false;
    cIKWDrawContext* context = GetDrawContext();
    cIKWBuffer* buffer = cKWWin::GetBufferToDrawTo();
    if (context == nullptr || buffer == nullptr)
        return true;
    const cJNRect draw = *GetAreaToDrawTo();
    const int32 dx = draw.left, dy = draw.top;
    cJNRect cellArea;
    GetCellArea(cellArea);
    cellArea = Offset(cellArea, dx, dy);
    cJNRect used;
    GetCellUsedRange(used);

    // The painted range.
    const int32 c0 = mFirstVisibleColumn, r0 = mFirstVisibleRow;
    int64 cEnd = int64(c0) + int64(std::ceil(mVisibleColumnCount));
    if (!IsFlagSet(kFlagPastLastColumn) && used.right <= cEnd)
        cEnd = int64(used.right) + 1;
    int64 rEnd = int64(r0) + int64(std::ceil(mVisibleRowCount));
    if (!IsFlagSet(kFlagPastLastRow) && used.bottom <= rEnd)
        rEnd = int64(used.bottom) + 1;
    // Of the painted range only the columns and rows that cross the window are walked: a cell area
    // far larger than the window (a script's gutters may stretch it over the whole 32-bit range)
    // would otherwise ask for millions of cells no one can see), and of those only what lies in the
    // buffer: a script may make the window itself as large as the range.
    const int64 shownLeft = std::max<int64>(draw.left, 0),
                shownRight = std::min<int64>(draw.right, buffer->Width());
    const int64 shownTop = std::max<int64>(draw.top, 0),
                shownBottom = std::min<int64>(draw.bottom, buffer->Height());
    const Crossing columns = CrossingWindow(true, c0, cEnd, cellArea.left, shownLeft, shownRight);
    const Crossing rows = CrossingWindow(false, r0, rEnd, cellArea.top, shownTop, shownBottom);
    const std::vector<int32>& widths = columns.sizes;
    const std::vector<int32>& heights = rows.sizes;

    const bool enabled = IsEnabled();
    OwnerDrawInfo base;
    base.grid = this;
    base.cellArea = &cellArea;
    base.buffer = buffer;
    base.drawContext = context;
    base.enabled = enabled;

    if (IsFlagSet(kFlagOpaqueBackground)) {
        if (mpBackgroundBitmap != nullptr) {
            cJNRect whole;
            mpBackgroundBitmap->GetBufferArea(whole);
            context->BltTiled(mpBackgroundBitmap, whole, draw, 0, 0);
        } else {
            context->SetColor(0xff000000u | GetFillColorRGB());
            context->Fill(draw);
        }
    }

    const bool vOn = IsFlagSet(kFlagColumnGrid) && mColumnGridColor != kColorUnset;
    const bool hOn = IsFlagSet(kFlagRowGrid) && mRowGridColor != kColorUnset;
    if (vOn || hOn) {
        // Lines stop where the content ends, when it ends inside the cell area.
        int32 vEnd = Before(cellArea.bottom);
        if (vOn && !(mRowLimit == -1 && IsFlagSet(kFlagPastLastRow))) {
            const int64 total = IsFlagSet(kFlagPastLastRow) ? mRowLimit : int64(used.bottom) + 1;
            int64 y = cellArea.top;
            if (y < vEnd)
                WalkToEdge(false, r0, total, y, vEnd);
            if (y < vEnd)
                vEnd = JNSaturateToInt32(y - 1);
        }
        int32 hEnd = Before(cellArea.right);
        if (hOn && !(mColumnLimit == -1 && IsFlagSet(kFlagPastLastColumn))) {
            const int64 total = IsFlagSet(kFlagPastLastColumn) ? mColumnLimit : int64(used.right) + 1;
            int64 x = cellArea.left;
            if (x < hEnd)
                WalkToEdge(true, c0, total, x, hEnd);
            if (x < hEnd)
                hEnd = JNSaturateToInt32(x - 1);
        }
        // The horizontal lines go with the first painted column, after its vertical line, and only
        // when at least two columns are painted; when that column lies outside the window they come
        // before the first vertical line walked.
        const bool rowLines = hOn && cEnd - c0 >= 2;
        auto drawRowLines = [&] {
            int64 y = rows.edge;
            for (size_t j = 0; j < heights.size(); ++j) {
                y += heights[j];
                const int64 row = rows.first + int64(j);
                if (row + 1 >= rEnd)
                    break;
                const int32 at = JNSaturateToInt32(y);
                const cJNRect line(cellArea.left, at, cellArea.right, at);
                OwnerDrawInfo info = base;
                info.column = c0;
                info.row = int32(row);
                info.cellRect = info.clipRect = &line;
                if (OfferToOwner(kMsgDrawRowLine, info)) {
                    context->SetColor(mRowGridColor);
                    context->SetLineThickness(float(mLineThickness[1]));
                    context->Line(cellArea.left, at, hEnd, at);
                    context->SetLineThickness(1.0f);
                }
            }
        };
        if (rowLines && columns.first != c0)
            drawRowLines();
        int64 x = columns.edge;
        for (size_t i = 0; i < widths.size(); ++i) {
            x += widths[i];
            const int64 column = columns.first + int64(i);
            if (column + 1 >= cEnd)
                break;
            if (vOn) {
                const int32 at = JNSaturateToInt32(x);
                const cJNRect line(at, cellArea.top, at, cellArea.bottom);
                OwnerDrawInfo info = base;
                info.column = int32(column);
                info.row = 0;
                info.cellRect = info.clipRect = &line;
                if (OfferToOwner(kMsgDrawColumnLine, info)) {
                    context->SetColor(mColumnGridColor);
                    context->SetLineThickness(float(mLineThickness[0]));
                    context->Line(at, cellArea.top, at, vEnd);
                    context->SetLineThickness(1.0f);
                }
            }
            if (rowLines && column == c0)
                drawRowLines();
        }
    }

    cJNRect visible;
    GetCellVisibleRange(visible);
    // Headings, like the cells, only for the columns and rows that cross the window.
    if (IsFlagSet(kFlagColumnHeading)) {
        const Crossing shown = CrossingWindow(true, visible.left, int64(visible.right) + 1, cellArea.left,
                                              shownLeft, shownRight);
        for (int64 c = shown.first; c < shown.first + int64(shown.sizes.size()); ++c) {
            cJNString& text = mColumnHeadings[uint32(c)];
            if (text.Strlen() == 0 && IsFlagSet(kFlagAutoHeadings))
                text.Sprintf("Column #%d", int(c));
            cJNRect rect;
            if (!GetColumnHeaderArea(int32(c), rect))
                continue;
            rect = Offset(rect, dx, dy);
            OwnerDrawInfo info = base;
            info.column = int32(c);
            info.row = -1;
            info.cellRect = info.clipRect = &rect;
            info.format = &mHeadingFormat;
            DrawHeading(info, text);
        }
    }
    if (IsFlagSet(kFlagRowHeading)) {
        const Crossing shown = CrossingWindow(false, visible.top, int64(visible.bottom) + 1, cellArea.top,
                                              shownTop, shownBottom);
        for (int64 r = shown.first; r < shown.first + int64(shown.sizes.size()); ++r) {
            cJNString& text = mRowHeadings[uint32(r)];
            if (text.Strlen() == 0 && IsFlagSet(kFlagAutoHeadings))
                text.Sprintf("Row #%d", int(r));
            cJNRect rect;
            if (!GetRowHeaderArea(int32(r), rect))
                continue;
            rect = Offset(rect, dx, dy);
            OwnerDrawInfo info = base;
            info.column = -1;
            info.row = int32(r);
            info.cellRect = info.clipRect = &rect;
            info.format = &mHeadingFormat;
            DrawHeading(info, text);
        }
    }

    // The cells, column by column; with overlapping cells all backgrounds come first.
    for (int pass = IsFlagSet(kFlagCellOverlap) ? 0 : 1; pass < 2; ++pass) {
        int64 x = columns.edge;
        for (size_t i = 0; i < widths.size(); ++i) {
            const int32 column = int32(columns.first + int64(i));
            int64 y = rows.edge;
            for (size_t j = 0; j < heights.size(); ++j) {
                const int32 row = int32(rows.first + int64(j));
                const cJNRect rect(JNSaturateToInt32(x), JNSaturateToInt32(y), JNSaturateToInt32(x + widths[i]),
                                   JNSaturateToInt32(y + heights[j]));
                const cJNRect clip = Overlap(rect, cellArea);
                CellFormat format;
                GetCellFormat(column, row, format);
                OwnerDrawInfo info = base;
                info.column = column;
                info.row = row;
                info.cellRect = &rect;
                info.clipRect = &clip;
                info.format = &format;
                info.cellData = FindCell(column, row);
                info.selected = GetCellIsSelected(column, row);
                if (pass == 0)
                    DrawCellBackground(info);
                else if (OfferToOwner(kMsgDrawCell, info))
                    DrawCell(info);
                y += heights[j];
            }
            x += widths[i];
        }
    }

    if (mpVScrollBar != nullptr && mpHScrollBar != nullptr && IsFlagSet(kFlagOpaqueBackground)) {
        cJNRect square = draw;
        square.left = JNSaturateToInt32(int64(square.right) - mpVScrollBar->AsIKWWin()->GetW());
        square.top = JNSaturateToInt32(int64(square.bottom) - mpHScrollBar->AsIKWWin()->GetH());
        if (IsFlagSet(kFlagOutline)) {
            square.right = Before(square.right);
            square.bottom = Before(square.bottom);
        }
        if (mpBackgroundBitmap != nullptr) {
            cJNRect whole;
            mpBackgroundBitmap->GetBufferArea(whole);
            context->PushState();
            context->Clip(square);
            context->BltTiled(mpBackgroundBitmap, whole, draw, 0, 0);
            context->PopState();
        } else {
            context->SetColor(0xff000000u | GetFillColorRGB());
            context->Fill(square);
        }
    }
    const uint32 outline = 0xff000000u | ConvertNativeToPackedRGB(mOutlineColor);
    if (IsFlagSet(kFlagGridOutline))
        gfx2d::JNDrawRectangleOutline(context, cJNRect(cellArea.left, cellArea.top, Before(cellArea.right),
                                                       Before(cellArea.bottom)), outline, 1);
    if (IsFlagSet(kFlagOutline))
        gfx2d::JNDrawRectangleOutline(context, cJNRect(draw.left, draw.top, Before(draw.right), Before(draw.bottom)),
                                      outline, 1);
    return true;
}
