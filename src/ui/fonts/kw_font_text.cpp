// Text operations of the font: conversion into UTF-16 units (with Thai presentation forms while
// the interface runs in Thai), measuring, fitting words and characters into a width, counting
// lines, finding the width a text needs for a number of lines, and shortening with an ellipsis.
//
// Every operation converts its text once and walks the units once: a line is fitted by adding up
// the advances of its words as they are taken, never by measuring the taken text again, and
// counting the lines of a paragraph converts the paragraph once and fits line after line over
// the same units.
#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "ui/fonts/kw_font.h"
#include "ui/fonts/thai_presentation_forms.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_encoding.h"
#include "util/text/line_break.h"
#include "util/text/thai_chars.h"

namespace {

constexpr uint32 kLanguageThai = 19;

bool IsSpaceUnit(uint16 c) {
    return c == 0x20 || (c >= 0x2002 && c <= 0x200B);
}

bool IsLineBreakUnit(uint16 c) {
    return c == 0x0A || c == 0x0D;
}

// A mark that stands on the character before it, in its plain form or a presentation form.
bool IsMarkUnit(uint16 c) {
    return UTF16IsThaiDecorationChar(c) || (c >= 0xF700 && c <= 0xF717 && c != 0xF70F);
}

// Units of the character group at the start: the base and the marks standing on it.
uint32 GroupLength(const uint16* units, uint32 count) {
    uint32 n = 1;
    while (n < count && IsMarkUnit(units[n]))
        ++n;
    return n;
}

} // namespace

bool cKWFont::ThaiFormsApply(const uint16* units, uint32 count) const {
    cIKWLanguageManager* languages = JN::LM();
    return languages != nullptr && languages->GetCurrentLanguage() == kLanguageThai &&
           nKWThai::NeedsPresentationForms(units, count);
}

cKWFont::tUnits cKWFont::Convert(const void* text, uint32 length, eConversionSlot slot) {
    tUnits out;
    if (text == nullptr || length == 0)
        return out;
    tConversion& c = mConversions[slot];
    if (mCodePage == kJNCodePageUTF16) {
        const auto* units = static_cast<const uint16*>(text);
        if (!ThaiFormsApply(units, length)) {
            out.units = units;
            out.count = length;
            return out;
        }
        c.units.assign(units, units + length);
        c.starts.resize(length);
        c.ends.resize(length);
        for (uint32 i = 0; i < length; ++i) {
            c.starts[i] = i;
            c.ends[i] = i + 1;
        }
    } else {
        mDecoder.Decode(text, length, mCodePage, c.units, c.starts);
        const size_t n = c.units.size();
        c.ends.resize(n);
        for (size_t i = 0; i < n; ++i)
            c.ends[i] = c.starts[i + 1];
        c.starts.resize(n);
    }
    if (ThaiFormsApply(c.units.data(), uint32(c.units.size()))) {
        nKWThai::ApplyPresentationForms(c.units, c.starts, c.ends);
        // A split SARA AM may put a unit before units from earlier in the source: keep every end
        // at least as far as the ends before it.
        for (size_t i = 1; i < c.ends.size(); ++i)
            c.ends[i] = std::max(c.ends[i], c.ends[i - 1]);
    }
    out.units = c.units.data();
    out.count = uint32(c.units.size());
    out.starts = c.starts.data();
    out.ends = c.ends.data();
    return out;
}

uint16 cKWFont::FirstUnit(const void* text, uint32 length) {
    if (text == nullptr || length == 0)
        return 0;
    if (mCodePage == kJNCodePageUTF16)
        return *static_cast<const uint16*>(text);
    tConversion& c = mConversions[kSlotMisc];
    // No character of any code page is longer than eight bytes.
    mDecoder.Decode(text, std::min<uint32>(length, 8), mCodePage, c.units, c.starts);
    return c.units.empty() ? 0 : c.units[0];
}

int32 cKWFont::UnitAdvance(uint16 unit) {
    const CachedBitmapDataDetail* record = GetCharData(unit);
    return record ? Saturated(int64(record->advance) + mCharSpacing) : 0;
}

int32 cKWFont::UnitsWidth(const uint16* units, uint32 count) {
    if (!mInitialised)
        return 0;
    int64 width = 0;
    for (uint32 i = 0; i < count; ++i)
        width += UnitAdvance(units[i]);
    return int32(std::clamp<int64>(width, INT32_MIN, INT32_MAX));
}

uint32 cKWFont::CharWidth(const void* text, uint32 length) {
    if (!mInitialised || length == 0)
        return 0;
    const CachedBitmapDataDetail* record = GetCharData(FirstUnit(text, length));
    return record ? uint32(record->cell.right - record->cell.left) : 0;
}

int32 cKWFont::GetXOffset(const void* text, uint32 length) {
    if (!mInitialised || length == 0)
        return 0;
    const CachedBitmapDataDetail* record = GetCharData(FirstUnit(text, length));
    return record ? record->xOffset : 0;
}

int32 cKWFont::GetAdvanceWidth(const void* text, uint32 length) {
    if (!mInitialised || length == 0)
        return 0;
    return UnitAdvance(FirstUnit(text, length));
}

bool cKWFont::IsCharAvailable(const void* text, uint32 length) {
    if (length == 0)
        return true;
    if (!mFace)
        return false;
    const tUnits t = Convert(text, length, kSlotParagraph);
    for (uint32 i = 0; i < t.count; ++i)
        if (FT_Get_Char_Index(mFace.get(), t.units[i]) == 0)
            return false;
    return true;
}

bool cKWFont::PreloadChars(const void* text, uint32 length) {
    if (!mInitialised || length == 0)
        return mInitialised;
    const tUnits t = Convert(text, length, kSlotParagraph);
    for (uint32 i = 0; i < t.count; ++i)
        GetCharData(t.units[i]);
    return mInitialised;
}

int32 cKWFont::GetStringWidth(const void* text, uint32 length) {
    if (!mInitialised || length == 0)
        return 0;
    const tUnits t = Convert(text, length, kSlotStringWidth);
    return UnitsWidth(t.units, t.count);
}

int32 cKWFont::GetStringVisibleWidth(const void* text, uint32 length, uint32& visibleLength) {
    visibleLength = 0;
    if (!mInitialised || length == 0)
        return 0;
    const tUnits t = Convert(text, length, kSlotVisibleWidth);
    uint32 visible = t.count;
    while (visible > 0 && IsSpaceUnit(t.units[visible - 1]))
        --visible;
    if (visible == 0)
        return 0;
    visibleLength = t.SourceLength(visible);
    return UnitsWidth(t.units, visible);
}

uint32 cKWFont::FitUnits(const tUnits& text, uint32 width, WordWrapMode mode) {
    const uint16* u = text.units;
    const uint32 count = text.count;
    mFitReach = count;
    if (width == 0 || count == 0)
        return 0;
    if (!mInitialised)
        return mode == kWrapCharacters ? GroupLength(u, count) : 0;
    const int64 limit = width;
    uint32 taken = 0;
    int64 takenWidth = 0;
    // How far the units were read: a caller that gave only the start of a text knows from it
    // whether the answer could change with more of the text.
    auto reach = [this](uint32 end) { mFitReach = std::max(mFitReach, end); };
    mFitReach = 0;
    const bool noneBelowZero = mCharSpacing >= 0 && !mNegativeAdvance;
    while (taken < count) {
        reach(taken + 1);
        if (IsLineBreakUnit(u[taken])) {
            ++taken;
            return taken; // the line break belongs to the line it ends
        }
        // The word is read in growing spans. While no advance is below zero, a word whose start is
        // already too wide is too wide whole, so a long text without a break is not read to its end
        // for every line it fills (which made measuring it take time in the square of its length).
        const uint32 rest = count - taken;
        uint32 span = noneBelowZero ? std::min<uint32>(rest, kFitWordSpan) : rest;
        uint32 word = 0;
        int64 full = 0, visible = 0;
        for (;;) {
            word = std::max<uint32>(UTF16GetWord(u + taken, span), 1);
            reach(taken + word + 1);
            full = visible = 0;
            for (uint32 i = 0; i < word; ++i) {
                full += UnitAdvance(u[taken + i]);
                if (!IsSpaceUnit(u[taken + i]))
                    visible = full;
            }
            if (word < span || span == rest || takenWidth + visible > limit)
                break;
            span = uint32(std::min<uint64>(rest, uint64(span) * 2));
        }
        if (takenWidth + visible > limit)
            break;
        taken += word;
        takenWidth += full;
    }
    if (taken == 0) {
        if (mode == kWrapNothing)
            return 0;
        if (mode == kWrapWholeWord) {
            // The first word overflows whole: words are taken up to the next space, line break,
            // NUL or the end.
            while (taken < count) {
                const uint32 word = std::max<uint32>(UTF16GetWord(u + taken, count - taken), 1);
                reach(taken + word + 1);
                taken += word;
                if (IsSpaceUnit(u[taken - 1]) || IsLineBreakUnit(u[taken - 1]))
                    break;
                if (taken < count && (IsSpaceUnit(u[taken]) || IsLineBreakUnit(u[taken]) || u[taken] == 0))
                    break;
            }
        } else {
            // As many characters as fit, a Thai base with its marks at once, and never none.
            int64 prefix = 0;
            while (taken < count) {
                const uint32 group = GroupLength(u + taken, count - taken);
                reach(taken + group + 1);
                int64 step = 0;
                for (uint32 i = 0; i < group; ++i)
                    step += UnitAdvance(u[taken + i]);
                if (taken > 0 && prefix + step > limit)
                    break;
                taken += group;
                prefix += step;
                if (prefix > limit)
                    break;
            }
            // The two halves of a split SARA AM stay together.
            if (taken < count && text.SameSource(taken - 1, taken))
                ++taken;
        }
    }
    reach(taken + 1);
    if (taken > 1 && taken < count && !IsSpaceUnit(u[taken - 1]) && IsSpaceUnit(u[taken]))
        ++taken;
    return taken;
}

uint32 cKWFont::CalculateWordsToFitInWidth(const void* text, uint32 length, uint32 width, int32* usedWidth,
                                           WordWrapMode mode) {
    if (usedWidth)
        *usedWidth = 0;
    if (width == 0 || length == 0 || text == nullptr)
        return 0;
    // Only the start of the text is converted, more while the line could reach past it, so
    // fitting line after line through this call costs time in proportion to the text.
    for (uint64 start = kFitStart;; start *= 4) {
        const bool whole = start >= length;
        const tUnits t = Convert(text, whole ? length : uint32(start), kSlotFitWords);
        const uint32 taken = FitUnits(t, width, mode);
        // A character cut by the end of the start, and Thai forms that look at the next unit,
        // touch the last units only.
        if (!whole && uint64(mFitReach) + kFitMargin > t.count)
            continue;
        if (usedWidth)
            *usedWidth = UnitsWidth(t.units, taken);
        return t.SourceLength(taken);
    }
}

uint32 cKWFont::CharsToFit(const tUnits& text, uint32 width, int32* usedWidth) {
    int64 used = 0;
    uint32 taken = 0;
    uint32 lastStep = 0;
    int64 lastWidth = 0;
    // One source character at a time (the two halves of a split SARA AM are one character). A
    // character is tried while the width so far is within the room, not only below it: the marks
    // and zero-width characters after a prefix exactly as wide as the room fit too, so a text as
    // wide as its room fits whole and a cut never parts a letter from its accents.
    while (taken < text.count && used <= int64(width)) {
        uint32 step = 1;
        while (taken + step < text.count && text.SameSource(taken, taken + step))
            ++step;
        lastWidth = 0;
        for (uint32 i = 0; i < step; ++i)
            lastWidth += UnitAdvance(text.units[taken + i]);
        used += lastWidth;
        taken += step;
        lastStep = step;
    }
    if (used > int64(width) && lastStep > 0) {
        taken -= lastStep;
        used -= lastWidth;
    }
    if (usedWidth)
        *usedWidth = int32(std::clamp<int64>(used, INT32_MIN, INT32_MAX));
    return taken;
}

uint32 cKWFont::CalculateCharsToFitInWidth(const void* text, uint32 length, uint32 width, int32* usedWidth) {
    if (usedWidth)
        *usedWidth = 0;
    if (length == 0 || text == nullptr)
        return 0;
    const tUnits t = Convert(text, length, kSlotFitChars);
    return t.SourceLength(CharsToFit(t, width, usedWidth));
}

uint32 cKWFont::CountLines(const tUnits& text, uint32 width) {
    uint32 lines = 0;
    for (uint32 at = 0; at < text.count; ++lines)
        at += FitUnits(text.From(at), std::max<uint32>(width, 1), kWrapCharacters);
    return lines;
}

uint32 cKWFont::CalculateNumberOfLines(const void* text, uint32 length, uint32 width) {
    if (length == 0 || text == nullptr)
        return 0;
    return CountLines(Convert(text, length, kSlotLines), width);
}

uint32 cKWFont::WidthOfLines(const tUnits& text, uint32 height) {
    const int32 lineHeight = GetLineHeight();
    if (lineHeight <= 0)
        return 0;
    const uint32 lines = height / uint32(lineHeight);
    uint32 low = 2, high = 400;
    while (low <= high) {
        const uint32 mid = (low + high) / 2;
        if (CountLines(text, 10 * mid) <= lines) {
            if (low == high)
                return 10 * low;
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return 0;
}

uint32 cKWFont::CalculateWidthOfLines(const void* text, uint32 length, uint32 height) {
    return WidthOfLines(Convert(text, length, kSlotLines), height);
}

bool cKWFont::TextArea(const void* text, uint32 length, cJNRect& rect) {
    rect = cJNRect(0, 0, GetStringWidth(text, length), int32(mCellHeight));
    return true;
}

bool cKWFont::CalculateTextArea(const void* text, uint32 length, cJNRect& rect, bool wrap, bool keepWidth) {
    if (text == nullptr || length == 0) {
        rect.right = rect.left;
        rect.bottom = Saturated(int64(rect.top) + GetLineHeight());
    } else if (!wrap) {
        rect.right = Saturated(int64(rect.left) + GetStringWidth(text, length));
        rect.bottom = Saturated(int64(rect.top) + GetLineHeight());
    } else if (!keepWidth) {
        rect.right = Saturated(int64(rect.left) +
                               CalculateWidthOfLines(text, length, uint32(std::max(rect.Height(), 0))));
    } else {
        // A line height and a line count of any size: the bottom stops at the end of the range.
        const int64 lines = CalculateNumberOfLines(text, length, uint32(std::max(rect.Width(), 0)));
        rect.bottom = Saturated(int64(rect.top) + int64(GetLineHeight()) * lines);
    }
    return true;
}

bool cKWFont::CalculateTextArea(const void* text, uint32 length, cJNRect& rect, int32 minWidth,
                                int32 maxWidth, int32 maxHeight) {
    const int32 lineHeight = GetLineHeight();
    auto found = [&](int32 width, int32 lines) {
        rect.right = Saturated(int64(rect.left) + width);
        rect.bottom = Saturated(int64(rect.top) + int64(lines) * lineHeight);
        return true;
    };
    rect.right = rect.left;
    rect.bottom = rect.top;
    if (lineHeight <= 0)
        return false;
    maxHeight = std::max(maxHeight, lineHeight);
    if (minWidth == -1 || maxWidth == -1) {
        const CachedBitmapDataDetail* a = GetCharData('a');
        const int32 cw = a ? a->cell.Width() : 0;
        if (minWidth == -1)
            minWidth = 12 * cw;
        if (maxWidth == -1)
            maxWidth = 32 * cw;
        if (maxWidth <= minWidth)
            maxWidth = Saturated(2 * int64(minWidth));
    }
    const tUnits t = Convert(text, length, kSlotLines);
    bool lineFeed = false;
    for (uint32 i = 0; i < t.count && !lineFeed; ++i)
        lineFeed = t.units[i] == 0x0A;
    int64 s = 1;
    if (!lineFeed) {
        const int32 w = UnitsWidth(t.units, t.count);
        if (w < minWidth)
            return found(w, 1);
        if (int64(w) < 2 * int64(minWidth)) {
            const int32 w2 = int32(WidthOfLines(t, uint32(2 * int64(lineHeight))));
            if (w2 < maxWidth && 2 * int64(lineHeight) <= maxHeight)
                return found(w2, 2);
        }
        if (w < maxWidth)
            return found(w, 1);
        s = w;
    }
    if (maxWidth <= 0)
        return false;
    // Past one line per character the needed width no longer changes.
    const int64 last = std::min<int64>(maxHeight / lineHeight, int64(t.count) + 2);
    for (int64 lines = s / maxWidth + 1; lines < last; ++lines) {
        const uint32 w2 = WidthOfLines(t, uint32(lines * lineHeight));
        if (w2 != 0 && int64(w2) < maxWidth)
            return found(int32(w2), int32(lines));
    }
    return false;
}

uint32 cKWFont::FormatForEllipsis(cIKWString& text, const cIKWString& ellipsis, const cJNRect& rect,
                                  bool skip) {
    const uint32 length = text.Strlen();
    if (skip)
        return length;
    // Strings hold UTF-8 whatever the font's code page.
    const int32 codePage = mCodePage;
    mCodePage = kJNCodePageUTF8;
    const uint32 width = uint32(std::max(rect.Width(), 0));
    if (CalculateCharsToFitInWidth(text.Data(), length, width, nullptr) == length) {
        mCodePage = codePage;
        return length;
    }
    const int32 ellipsisWidth = GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    if (ellipsisWidth >= int32(width)) {
        text.FromChar("", 0);
    } else {
        uint32 keep = CalculateCharsToFitInWidth(text.Data(), length, width - uint32(ellipsisWidth), nullptr);
        while (keep > 0 && text.Data()[keep - 1] == ' ')
            --keep;
        cJNString shortened(text.Data(), keep);
        shortened.Append(ellipsis.Data(), ellipsis.Strlen());
        text = shortened;
    }
    mCodePage = codePage;
    return length;
}
