// Fake controls for the vocabulary tests: windows that answer their class's interface id with
// themselves and carry the operations the class's script form calls. Every setter is written into
// `calls` ("SetOutlineFlags(9)") and kept, so that the getters the writer asks answer what the
// reader set: a script read into a fake and written back must give the same text.
//
// Colours are kept as the native values they were given; a getter of a value that was never set
// answers false, as the controls do for unset values.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/object/kw_win_proc.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ui/base/win/kw_win.h"
#include "ui/script/legacy/script_classes.h"
#include "ui/script/legacy/script_properties.h"
#include "util/text/jn_string.h"

namespace uiscripttest {

inline std::string Arg(int32 v) {
    return std::to_string(v);
}
inline std::string Arg(uint32 v) {
    char b[16];
    std::snprintf(b, sizeof b, v > 0xffff ? "%#x" : "%u", v);
    return b;
}
inline std::string Arg(int8 v) {
    return std::to_string(int(v));
}
inline std::string Arg(uint8 v) {
    return std::to_string(int(v));
}
inline std::string Arg(bool v) {
    return v ? "true" : "false";
}
inline std::string Arg(float v) {
    char b[16];
    std::snprintf(b, sizeof b, "%.3f", double(v));
    return b;
}
inline std::string Arg(const cJNRect* r) {
    return r == nullptr
               ? "null"
               : "(" + Arg(r->left) + "," + Arg(r->top) + "," + Arg(r->right) + "," + Arg(r->bottom) + ")";
}
inline std::string Arg(const cJNRect& r) {
    return Arg(&r);
}
inline std::string Arg(cIKWBuffer* b) {
    return b == nullptr ? "null" : "image";
}
inline std::string Arg(cIKWFont* f) {
    return f == nullptr ? "null" : "font";
}
inline std::string Arg(const cIKWString& s) {
    return "\"" + std::string(s.Data(), s.Strlen()) + "\"";
}

class FakeControl : public cKWWin {
public:
    explicit FakeControl(uint32 iid) : mIID(iid) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == mIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cKWWin::QueryInterface(iid, out);
    }
    cIKWWin* AsIKWWin() { return this; }

    template <class... tArgs> void Note(const char* name, const tArgs&... args) {
        std::string line = std::string(name) + "(";
        bool first = true;
        ((line += (first ? "" : ",") + Arg(args), first = false), ...);
        calls.push_back(line + ")");
    }

    std::vector<std::string> calls;

private:
    uint32 mIID;
};

// Flags words as the controls keep them: a getter is true when any bit of the mask is set.
struct FakeFlags {
    uint32 bits = 0;
    void Set(uint32 mask, bool on) { bits = on ? bits | mask : bits & ~mask; }
    bool Get(uint32 mask) const { return (bits & mask) != 0; }
};

// Values kept by slot, as the setters that take an index keep them: a slot never set answers
// false.
struct FakeSlots {
    std::map<uint32, uint32> values;
    void Set(uint32 i, uint32 v) { values[i] = v; }
    bool Get(uint32 i, uint32& v) const {
        auto it = values.find(i);
        return it != values.end() && (v = it->second, true);
    }
};

// Four values set together and read back together: the four gutters, the four outline colours.
template <class tValue> struct FakeFour {
    tValue values[4] = {};
    void Set(tValue a, tValue b, tValue c, tValue d) {
        values[0] = a;
        values[1] = b;
        values[2] = c;
        values[3] = d;
    }
    bool Get(tValue& a, tValue& b, tValue& c, tValue& d) const {
        a = values[0];
        b = values[1];
        c = values[2];
        d = values[3];
        return true;
    }
};

// The parts of an interface that several controls have alike, each recorded as the control's own
// (`tControl` is the fake that takes the part, and writes the call into its `calls`).

// Font colours by slot.
template <class tControl> class FakeFontColors {
public:
    bool SetFontColor(uint32 i, uint32 c) {
        static_cast<tControl*>(this)->Note("SetFontColor", i, c);
        fontColors.Set(i, c);
        return true;
    }
    bool GetFontColor(uint32 i, uint32& c) { return fontColors.Get(i, c); }
    FakeSlots fontColors;
};

// The font style, which starts as the system font's.
template <class tControl> class FakeFontStyle {
public:
    bool SetFontStyle(uint32 id) {
        static_cast<tControl*>(this)->Note("SetFontStyle", id);
        fontStyle = id;
        return true;
    }
    uint32 GetFontStyle() { return fontStyle; }
    uint32 fontStyle = 0x68963c4c;
};

// A horizontal and a vertical gutter, given as `tGutter` (the text control's are signed).
template <class tControl, class tGutter = uint8> class FakeGutterPair {
public:
    bool SetGutters(tGutter a, tGutter b) {
        static_cast<tControl*>(this)->Note("SetGutters", a, b);
        gutters = {a, b};
        return true;
    }
    bool GetGutters(int32& a, int32& b) {
        a = gutters.first;
        b = gutters.second;
        return true;
    }
    std::pair<int32, int32> gutters{0, 0};
};

class FakeFlatRect : public FakeControl {
public:
    FakeFlatRect() : FakeControl(nKWScriptClasses::kIFlatRect) {}
    bool SetOutlineFlags(uint32 f) {
        Note("SetOutlineFlags", f);
        flags = f;
        return true;
    }
    uint32 GetOutlineFlags() { return flags; }
    bool SetOutlineColor(uint32 i, uint8 r, uint8 g, uint8 b) {
        Note("SetOutlineColor", i, r, g, b);
        nKWScriptLook::NativeColor(r, g, b, colors[i & 3]);
        return true;
    }
    uint32 GetOutlineColor(uint32 i) { return colors[i & 3]; }
    uint32 flags = 0;
    uint32 colors[4] = {};
};

class FakeText : public FakeControl, public FakeFontStyle<FakeText>, public FakeGutterPair<FakeText, int8> {
public:
    FakeText() : FakeControl(nKWScriptClasses::kIText) {}
    bool SetWinTextFlag(uint32 f, bool on) {
        Note("SetWinTextFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetWinTextFlag(uint32 f) { return flags.Get(f); }
    bool SetTextColor(uint32 i, uint32 c) {
        Note("SetTextColor", i, c);
        colors.Set(i, c);
        return true;
    }
    bool GetTextColor(uint32 i, uint32& c) { return colors.Get(i, c); }
    bool SetTextOffsets(int8 x, int8 y) {
        Note("SetTextOffsets", x, y);
        offsets = {x, y};
        return true;
    }
    bool GetTextOffsets(int32& x, int32& y) {
        return offsets && (x = offsets->first, y = offsets->second, true);
    }
    bool SetAlignment(uint32 a) {
        Note("SetAlignment", a);
        alignment = a;
        return true;
    }
    bool GetAlignment(uint32& a) { return alignment && (a = *alignment, true); }
    bool FitWindowToText(bool w, bool h) {
        Note("FitWindowToText", w, h);
        return true;
    }
    FakeFlags flags;
    FakeSlots colors;
    std::optional<std::pair<int32, int32>> offsets;
    std::optional<uint32> alignment;
};

class FakeButton : public FakeControl, public FakeFontStyle<FakeButton>, public FakeFontColors<FakeButton> {
public:
    FakeButton() : FakeControl(nKWScriptClasses::kIButton) {}
    bool SetBtnFlag(uint32 f, bool on) {
        Note("SetBtnFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetBtnFlag(uint32 f) { return flags.Get(f); }
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetGutters(uint8 a, uint8 b) {
        Note("SetGutters", a, b);
        gutters.Set(a, b, a, b);
        return true;
    }
    bool SetGutters(uint8 a, uint8 b, uint8 c, uint8 d) {
        Note("SetGutters", a, b, c, d);
        gutters.Set(a, b, c, d);
        return true;
    }
    bool GetGutters(int32& a, int32& b, int32& c, int32& d) { return gutters.Get(a, b, c, d); }
    bool SetStyle(uint32 s, cIKWBuffer* image, const cJNRect* rect) {
        Note("SetStyle", s, image, rect);
        style = s;
        // As the real button: it keeps the first frame of the strip it is given.
        const int64 frames = s == 4 ? 8 : s == 2 || s == 3 ? 4 : 1;
        imageArea = rect != nullptr ? *rect : cJNRect();
        imageArea.right = int32(imageArea.left + (int64(imageArea.right) - imageArea.left) / frames);
        // Only the styles with an image strip hold one; style 0 changes nothing.
        if (s != 0)
            held = s >= 2 && s <= 4 ? image : nullptr;
        return true;
    }
    bool GetBuffer(cIKWBuffer*& image) {
        image = held;
        return true;
    }
    cIKWBuffer* held = nullptr; // not a reference: compared only
    bool GetImageArea(cJNRect& r) {
        r = imageArea;
        return true;
    }
    cJNRect imageArea;
    uint32 GetStyle() { return style; }
    bool SetCaptionStyle(uint32 s) {
        Note("SetCaptionStyle", s);
        captionStyle = s;
        return true;
    }
    bool GetCaptionStyle(uint32& s) { return captionStyle && (s = *captionStyle, true); }
    bool SetTipText(const cIKWString& t) {
        Note("SetTipText", t);
        tip = cJNString(t.Data(), t.Strlen());
        return true;
    }
    bool GetTipText(cJNString& t) { return tip && (t = *tip, true); }
    bool SetTipPlacementOffsets(int32 x, int32 y) {
        Note("SetTipPlacementOffsets", x, y);
        tipOffsets = {x, y};
        return true;
    }
    bool GetTipPlacementOffsets(int32& x, int32& y) {
        return tipOffsets && (x = tipOffsets->first, y = tipOffsets->second, true);
    }
    bool SetTipPlacementType(uint32 t) {
        Note("SetTipPlacementType", t);
        tipType = t;
        return true;
    }
    bool GetTipPlacementType(uint32& t) {
        t = tipType;
        return true;
    }
    bool SetSoundID(uint32 slot, uint32 id) {
        Note("SetSoundID", slot, id);
        return true;
    }
    FakeFlags flags;
    FakeFour<int32> gutters;
    uint32 style = 0;
    std::optional<uint32> captionStyle;
    std::optional<cJNString> tip;
    std::optional<std::pair<int32, int32>> tipOffsets;
    uint32 tipType = 0;
};

class FakeBitmap : public FakeControl {
public:
    FakeBitmap() : FakeControl(nKWScriptClasses::kIBMP) {}
    bool SetAlphaBlending(bool on, float a) {
        Note("SetAlphaBlending", on, a);
        blending = on;
        alpha = a;
        return true;
    }
    bool GetAlphaBlending(bool& on, float& a) {
        on = blending;
        a = alpha;
        return true;
    }
    bool SetWinBMPFlag(uint32 f, bool on) {
        Note("SetWinBMPFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetWinBMPFlag(uint32 f) { return flags.Get(f); }
    bool SetBMP(cIKWBuffer* b) {
        Note("SetBMP", b);
        held = b;
        return true;
    }
    // As the real bitmap: the image with a reference for the caller.
    bool GetBMP(uint32 iid, void** out) {
        if (held == nullptr || iid != kIKWBufferIID)
            return false;
        held->AddRef();
        *out = held;
        return true;
    }
    cIKWBuffer* held = nullptr; // not a reference: compared only
    bool SetImageArea(const cJNRect& r) {
        Note("SetImageArea", r);
        area = r;
        return true;
    }
    bool GetImageArea(cJNRect& r) {
        r = area;
        return true;
    }
    bool blending = false;
    float alpha = 0.0f;
    FakeFlags flags;
    cJNRect area;
};

class FakeSlider : public FakeControl {
public:
    FakeSlider() : FakeControl(nKWScriptClasses::kISlider) {}
    bool SetMinimumValue(int32 v) {
        Note("SetMinimumValue", v);
        minimum = v;
        return true;
    }
    bool SetMaximumValue(int32 v) {
        Note("SetMaximumValue", v);
        maximum = v;
        return true;
    }
    int32 GetMinimumValue() { return minimum; }
    int32 GetMaximumValue() { return maximum; }
    bool SetDirection(uint32 d) {
        Note("SetDirection", d);
        direction = d;
        return true;
    }
    uint32 GetDirection() { return direction; }
    bool SetImage(cIKWBuffer* b, const cJNRect* r) {
        Note("SetImage", b, r);
        image = b;
        return true;
    }
    cIKWBuffer* GetImageBuffer() const { return image; }
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v < minimum ? minimum : v > maximum ? maximum : v;
        return true;
    }
    int32 GetValue() const { return value; }
    int32 minimum = 0, maximum = 100, value = 0;
    uint32 direction = 1;
    cIKWBuffer* image = nullptr;
};

class FakeScrollbar : public FakeControl {
public:
    FakeScrollbar() : FakeControl(nKWScriptClasses::kIScrollbar) {}
    bool SetMinMax(int32 a, int32 b) {
        Note("SetMinMax", a, b);
        minimum = a;
        maximum = b;
        return true;
    }
    bool GetMinMax(int32& a, int32& b) {
        a = minimum;
        b = maximum;
        return true;
    }
    bool SetOrientation(uint32 o) {
        Note("SetOrientation", o);
        orientation = o;
        return true;
    }
    uint32 GetOrientation() { return orientation; }
    bool SetPageSize(int32 s) {
        Note("SetPageSize", s);
        page = s;
        return true;
    }
    int32 GetPageSize() { return page; }
    bool SetLineSize(int32 s) {
        Note("SetLineSize", s);
        line = s;
        return true;
    }
    int32 GetLineSize() { return line; }
    bool SetLineAndPageCount(int32 l, int32 p) {
        Note("SetLineAndPageCount", l, p);
        lines = l;
        pages = p;
        return true;
    }
    bool GetLineAndPageCount(uint32& l, uint32& p) {
        l = uint32(lines);
        p = uint32(pages);
        return true;
    }
    bool ImageSetup(const cJNRect& r, cIKWBuffer* b, int32 n) {
        Note("ImageSetup", r, b, n);
        held = b;
        return true;
    }
    bool GetImage(cJNRect& r, cIKWBuffer*& b, int32& n) {
        r = cJNRect();
        b = held;
        n = 0;
        return held != nullptr;
    }
    cIKWBuffer* held = nullptr; // not a reference: compared only
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v;
        return true;
    }
    int32 GetValue() { return value; }
    int32 minimum = 0, maximum = 0, page = 1, line = 1, lines = 0, pages = 0, value = 0;
    uint32 orientation = 1;
};

class FakeTextEdit : public FakeControl,
                     public FakeFontStyle<FakeTextEdit>,
                     public FakeFontColors<FakeTextEdit> {
public:
    FakeTextEdit() : FakeControl(nKWScriptClasses::kITextEdit) {}
    uint32 GetFlags() { return flags; }
    bool SetFlags(uint32 f) {
        Note("SetFlags", f);
        flags = f;
        return true;
    }
    bool SetCaretColor(uint32 c) {
        Note("SetCaretColor", c);
        caret = c;
        return true;
    }
    bool GetCaretColor(uint32& c) { return caret && (c = *caret, true); }
    bool SetHighlightFillColor(uint32 c) {
        Note("SetHighlightFillColor", c);
        highlight = c;
        return true;
    }
    uint32 GetHighlightFillColor() { return highlight; }
    bool SetOutlineUse(bool use, uint32 c) {
        Note("SetOutlineUse", use, c);
        outlineUse = use;
        outlineColor = c;
        return true;
    }
    bool GetOutlineUse(bool& use, uint32& c) {
        use = outlineUse;
        c = outlineColor;
        return true;
    }
    bool SetMaximumTextToAllow(uint32 n) {
        Note("SetMaximumTextToAllow", n);
        maxText = n;
        return true;
    }
    uint32 GetMaximumTextToAllow() { return maxText; }
    bool SetTextGutterX(int32 x) {
        Note("SetTextGutterX", x);
        gutterX = x;
        return true;
    }
    bool SetTextGutterY(int32 y) {
        Note("SetTextGutterY", y);
        gutterY = y;
        return true;
    }
    int32 GetTextGutterX() { return gutterX; }
    int32 GetTextGutterY() { return gutterY; }
    bool SetInsertMode(bool on) {
        Note("SetInsertMode", on);
        insertMode = on;
        return true;
    }
    bool GetInsertMode() { return insertMode; }
    bool SetInsertionIndex(uint32 i) {
        Note("SetInsertionIndex", i);
        insertIndex = i;
        return true;
    }
    bool GetInsertionIndex(uint32& i) { return insertIndex && (i = *insertIndex, true); }
    bool SetInsertionLineAndColumn(int32 l, int32 c) {
        Note("SetInsertionLineAndColumn", l, c);
        return true;
    }
    bool GetInsertionLineAndColumn(int32&, int32&) { return false; }
    bool SetCaretPeriod(uint32 p) {
        Note("SetCaretPeriod", p);
        period = p;
        return true;
    }
    bool GetCaretPeriod(uint32& p) { return period && (p = *period, true); }
    bool SetMaxUndoLevelCount(uint32 n) {
        Note("SetMaxUndoLevelCount", n);
        maxUndo = n;
        return true;
    }
    uint32 GetMaxUndoLevelCount() { return maxUndo; }
    bool SetScrollBarImageHorizontal(cIKWBuffer* b, const cJNRect& r) {
        Note("SetScrollBarImageHorizontal", b, r);
        hImage = r;
        hBuffer = b;
        return true;
    }
    bool SetScrollBarImageVertical(cIKWBuffer* b, const cJNRect& r) {
        Note("SetScrollBarImageVertical", b, r);
        vImage = r;
        vBuffer = b;
        return true;
    }
    bool GetScrollBarImageHorizontal(cJNRect& r) { return hImage && (r = *hImage, true); }
    bool GetScrollBarImageVertical(cJNRect& r) { return vImage && (r = *vImage, true); }
    cIKWBuffer* ScrollBarImageHorizontal() { return hBuffer; }
    cIKWBuffer* ScrollBarImageVertical() { return vBuffer; }
    bool SetText(const cIKWString& t, bool notify) {
        Note("SetText", t, notify);
        text = cJNString(t.Data(), t.Strlen());
        return true;
    }
    bool GetText(cJNString& t) {
        t = text;
        return true;
    }
    bool ResizeWindowForExactLineHeights() {
        Note("ResizeWindowForExactLineHeights");
        return true;
    }
    uint32 flags = 0x1c3, highlight = 0, outlineColor = 0, maxText = 0, maxUndo = 10;
    int32 gutterX = 0, gutterY = 0;
    bool outlineUse = false, insertMode = true;
    std::optional<uint32> caret, insertIndex, period;
    std::optional<cJNRect> hImage, vImage;
    cIKWBuffer* hBuffer = nullptr;
    cIKWBuffer* vBuffer = nullptr;
    cJNString text;
};

// The lines and look of a list, shared by the list box and combo fakes.
class FakeListBase : public FakeControl, public FakeFontColors<FakeListBase> {
public:
    using FakeControl::FakeControl;
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetHighlightColor(uint32 c) {
        Note("SetHighlightColor", c);
        highlight = c;
        return true;
    }
    bool GetHighlightColor(uint32& c) { return highlight && (c = *highlight, true); }
    bool SetTextGutters(int8 x, int8 y) {
        Note("SetTextGutters", x, y);
        gutters = {x, y};
        return true;
    }
    bool GetTextGutters(int32& x, int32& y) {
        return gutters && (x = gutters->first, y = gutters->second, true);
    }
    bool InsertString(const cIKWString& s, int32 position, uint32 id = 0) {
        Note("InsertString", s, position);
        lines.emplace_back(s.Data(), s.Strlen());
        return true;
    }
    bool GetStringFromIndex(int32 i, cJNString& out) {
        if (i < 0 || size_t(i) >= lines.size())
            return false;
        out = lines[size_t(i)];
        return true;
    }
    bool SetSelection(int32 i, bool notify) {
        Note("SetSelection", i, notify);
        selection = i;
        return true;
    }
    int32 GetSelection() { return selection; }
    std::optional<uint32> highlight;
    std::optional<std::pair<int32, int32>> gutters;
    std::vector<cJNString> lines;
    int32 selection = -1;
};

class FakeListBox : public FakeListBase {
public:
    FakeListBox() : FakeListBase(nKWScriptClasses::kIListBox) {}
    bool EnableScrollBar(bool v, bool h) {
        Note("EnableScrollBar", v, h);
        bars = {v, h};
        return true;
    }
    bool AreScrollBarsEnabled(bool& v, bool& h) {
        v = bars.first;
        h = bars.second;
        return true;
    }
    bool SetOutlineDrawing(bool on) {
        Note("SetOutlineDrawing", on);
        outline = on;
        return true;
    }
    bool GetOutlineDrawing() { return outline; }
    bool SetOutlineColors(uint32 a, uint32 b) {
        Note("SetOutlineColors", a, b);
        outlineColors = {a, b};
        return true;
    }
    bool GetOutlineColors(uint32& a, uint32& b) {
        return outlineColors && (a = outlineColors->first, b = outlineColors->second, true);
    }
    bool SetDrawSunkenRect(bool on) {
        Note("SetDrawSunkenRect", on);
        sunken = on;
        return true;
    }
    bool GetDrawSunkenRect() { return sunken; }
    bool SetScrollbarGutters(int8 x, int8 y) {
        Note("SetScrollbarGutters", x, y);
        barGutters = {x, y};
        return true;
    }
    bool GetScrollbarGutters(int32& x, int32& y) {
        return barGutters && (x = barGutters->first, y = barGutters->second, true);
    }
    bool SetDrop(bool on) {
        Note("SetDrop", on);
        drop = on;
        return true;
    }
    bool GetDrop() { return drop; }
    bool SetShouldSort() {
        Note("SetShouldSort");
        sort = true;
        return true;
    }
    bool GetShouldSort() { return sort; }
    bool Sort() {
        Note("Sort");
        std::sort(lines.begin(), lines.end());
        return true;
    }
    uint32 GetLineCount() { return uint32(lines.size()); }
    bool PutIndexInView(int32 i) {
        Note("PutIndexInView", i);
        return true;
    }
    bool SetIndexOfTopLine(int32 i) {
        Note("SetIndexOfTopLine", i);
        return true;
    }
    int32 GetIndexOfTopLine() { return 0; }
    bool ResizeWindowForExactLineHeights() {
        Note("ResizeWindowForExactLineHeights");
        return true;
    }
    bool ResizeBoxToFitContents() {
        Note("ResizeBoxToFitContents");
        return true;
    }
    bool ResizeBoxToFitContentsHorizontal() {
        Note("ResizeBoxToFitContentsHorizontal");
        return true;
    }
    std::pair<bool, bool> bars{true, false};
    bool outline = false, sunken = false, drop = false, sort = false;
    std::optional<std::pair<uint32, uint32>> outlineColors;
    std::optional<std::pair<int32, int32>> barGutters;
};

class FakeCombo : public FakeListBase {
public:
    FakeCombo() : FakeListBase(nKWScriptClasses::kICombo) {}
    bool SetComboDownArrow(cIKWBuffer* b, const cJNRect* r) {
        Note("SetComboDownArrow", b, r);
        arrow = r != nullptr ? *r : cJNRect();
        return true;
    }
    bool GetComboDownArrow(cIKWBuffer*& b, cJNRect& r) {
        b = nullptr;
        return arrow && (r = *arrow, true);
    }
    bool SetBtnGutter(int8 g) {
        Note("SetBtnGutter", g);
        gutter = g;
        return true;
    }
    bool GetBtnGutter(int32& g) { return gutter && (g = *gutter, true); }
    bool SetDropDownOutlineColor(uint32 c) {
        Note("SetDropDownOutlineColor", c);
        outline = c;
        return true;
    }
    bool GetDropDownOutlineColor(uint32& c) { return outline && (c = *outline, true); }
    bool SetComboDownColor(uint32 c) {
        Note("SetComboDownColor", c);
        down = c;
        return true;
    }
    bool GetComboDownColor(uint32& c) { return down && (c = *down, true); }
    bool SetEditable(bool on) {
        Note("SetEditable", on);
        editable = on;
        return true;
    }
    bool GetEditable() { return editable; }
    std::optional<cJNRect> arrow;
    std::optional<int32> gutter;
    std::optional<uint32> outline, down;
    bool editable = false;
};

class FakeLineInput : public FakeControl, public FakeFontColors<FakeLineInput> {
public:
    FakeLineInput() : FakeControl(nKWScriptClasses::kILineInput) {}
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetOutlineColor(uint32 i, uint32 c) {
        Note("SetOutlineColor", i, c);
        outline.Set(i, c);
        return true;
    }
    bool GetOutlineColor(uint32 i, uint32& c) { return outline.Get(i, c); }
    bool SetHighlightFillColor(uint32 c) {
        Note("SetHighlightFillColor", c);
        fill = c;
        return true;
    }
    bool GetHighlightFillColor(uint32& c) { return fill && (c = *fill, true); }
    bool SetHighlightFillAlpha(float a) {
        Note("SetHighlightFillAlpha", a);
        alpha = a;
        return true;
    }
    float GetHighlightFillAlpha() { return alpha; }
    bool SetFilled(bool on) {
        Note("SetFilled", on);
        filled = on;
        return true;
    }
    bool IsFilled() { return filled; }
    bool SetOutlineType(uint32 t) {
        Note("SetOutlineType", t);
        type = t;
        return true;
    }
    uint32 GetOutlineType() { return type; }
    bool SetGutters(int8 a, int8 b, int8 c, int8 d) {
        Note("SetGutters", a, b, c, d);
        gutters.Set(a, b, c, d);
        return true;
    }
    bool GetGutters(int32& a, int32& b, int32& c, int32& d) { return gutters.Get(a, b, c, d); }
    bool SetCursorLoc(uint32 l) {
        Note("SetCursorLoc", l);
        return true;
    }
    bool GetCursorLoc(uint32&) { return false; }
    bool SetEditable(bool on) {
        Note("SetEditable", on);
        editable = on;
        return true;
    }
    bool IsEditable() { return editable; }
    bool SetCharacterLimit(uint32 n) {
        Note("SetCharacterLimit", n);
        limit = n;
        return true;
    }
    bool GetCharacterLimit(uint32& n) { return limit && (n = *limit, true); }
    bool SetSelection(uint32 start, uint32 count) {
        Note("SetSelection", start, count);
        selection = {start, start + count};
        return true;
    }
    bool GetSelection(uint32& start, uint32& count) {
        return selection && (start = selection->first, count = selection->second - selection->first, true);
    }
    FakeSlots outline;
    std::optional<uint32> fill, limit;
    float alpha = 0.0f;
    bool filled = false, editable = true;
    uint32 type = 1;
    FakeFour<int32> gutters;
    std::optional<std::pair<uint32, uint32>> selection;
};

class FakeOptGrp : public FakeControl, public FakeGutterPair<FakeOptGrp>, public FakeFontColors<FakeOptGrp> {
public:
    FakeOptGrp() : FakeControl(nKWScriptClasses::kIOptGrp) {}
    bool SetOptGrpFlag(uint32 f, bool on) {
        Note("SetOptGrpFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetOptGrpFlag(uint32 f) { return flags.Get(f); }
    bool SetLabelFont(cIKWFont* f) {
        Note("SetLabelFont", f);
        return true;
    }
    bool SetBtnFont(cIKWFont* f) {
        Note("SetBtnFont", f);
        return true;
    }
    bool SetBackBMP(cIKWBuffer* b) {
        Note("SetBackBMP", b);
        return true;
    }
    bool SetOutlineColors(uint32 a, uint32 b, uint32 c, uint32 d) {
        Note("SetOutlineColors", a, b, c, d);
        outline.emplace().Set(a, b, c, d);
        return true;
    }
    bool GetOutlineColors(uint32& a, uint32& b, uint32& c, uint32& d) {
        return outline && outline->Get(a, b, c, d);
    }
    bool SetAutoFillType(int32 t, int32 size) {
        Note("SetAutoFillType", t, size);
        fill = {t, size};
        return true;
    }
    bool GetAutoFillType(int32& t, int32& size) {
        return fill && (t = fill->first, size = fill->second, true);
    }
    bool OptBtnAdd(uint32 id, const cIKWString& caption, uint32 third, cIKWBuffer* image,
                   const cJNRect* rect) {
        Note("OptBtnAdd", id, caption, third, image, rect);
        auto* button = new FakeButton;
        button->SetID(id);
        button->SetCaption(caption);
        button->SetStyle(4, image, rect);
        button->calls.clear();
        return ChildAdd(button);
    }
    FakeButton* GetOptBtn(uint32 id) {
        cIKWWin* child = GetChildWindowFromID(id);
        auto* button = dynamic_cast<FakeButton*>(child);
        if (button != nullptr)
            button->AddRef();
        return button;
    }
    bool OptBtnMoveTo(uint32 id, int32 x, int32 y) {
        Note("OptBtnMoveTo", id, x, y);
        cIKWWin* child = GetChildWindowFromID(id);
        return child != nullptr && child->KWWinMoveTo(x, y);
    }
    bool OptBtnSize(uint32 id, int32 w, int32 h) {
        Note("OptBtnSize", id, w, h);
        cIKWWin* child = GetChildWindowFromID(id);
        return child != nullptr && child->SetSize(w, h);
    }
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v;
        return true;
    }
    int32 GetValue() { return value; }
    bool AutoSize() {
        Note("AutoSize");
        return true;
    }
    FakeFlags flags;
    std::optional<FakeFour<uint32>> outline;
    std::optional<std::pair<int32, int32>> fill;
    int32 value = 0;
};

class FakeSpinner : public FakeControl,
                    public FakeGutterPair<FakeSpinner>,
                    public FakeFontColors<FakeSpinner> {
public:
    FakeSpinner() : FakeControl(nKWScriptClasses::kISpinner) {}
    bool SetSpinnerType(uint32 t) {
        Note("SetSpinnerType", t);
        type = t;
        return true;
    }
    bool GetSpinnerType(uint32& t) { return type && (t = *type, true); }
    bool SetSpinnerFlag(uint32 f, bool on) {
        Note("SetSpinnerFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetSpinnerFlag(uint32 f) { return flags.Get(f); }
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetImage(cIKWBuffer* b, const cJNRect* r) {
        Note("SetImage", b, r);
        held = b;
        return true;
    }
    cIKWBuffer* GetButtonImage() { return held; }
    cIKWBuffer* held = nullptr; // not a reference: compared only
    bool SetTextAlignment(uint32 a) {
        Note("SetTextAlignment", a);
        align = a;
        return true;
    }
    bool GetTextAlignment(uint32& a) { return align && (a = *align, true); }
    bool SetOutlineColors(uint32 l, uint32 t, uint32 r, uint32 b) {
        Note("SetOutlineColors", l, t, r, b);
        outline.Set(l, t, r, b);
        return true;
    }
    bool GetOutlineColors(uint32& l, uint32& t, uint32& r, uint32& b) { return outline.Get(l, t, r, b); }
    bool SetMinMax(int32 a, int32 b) {
        Note("SetMinMax", a, b);
        minimum = a;
        maximum = b;
        return true;
    }
    bool GetMinMax(int32& a, int32& b) {
        a = minimum;
        b = maximum;
        return true;
    }
    bool SetStepSize(int32 s) {
        Note("SetStepSize", s);
        step = s;
        return true;
    }
    int32 GetStepSize() { return step; }
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v < minimum ? minimum : v > maximum ? maximum : v;
        return true;
    }
    int32 GetValue() { return value; }
    std::optional<uint32> type, align;
    FakeFlags flags;
    FakeFour<uint32> outline;
    int32 minimum = 0, maximum = 100, step = 1, value = 0;
};

class FakeOutline : public FakeControl {
public:
    FakeOutline() : FakeControl(nKWScriptClasses::kIOutline) {}
    bool SetFlags(uint32 f) {
        Note("SetFlags", f);
        flags = f;
        return true;
    }
    uint32 GetFlags() { return flags; }
    bool SetColor(uint32 i, uint8 r, uint8 g, uint8 b) {
        Note("SetColor", i, r, g, b);
        nKWScriptLook::NativeColor(r, g, b, colors[i & 3]);
        return true;
    }
    uint32 GetColor(uint32 i) { return colors[i & 3]; }
    bool SetShapePoly(int32 count, const cJNPoint* p, bool a, bool b) {
        std::string list;
        for (int32 i = 0; i < count; ++i)
            list += "(" + Arg(p[i].x) + "," + Arg(p[i].y) + ")";
        Note("SetShapePoly", count, a, b);
        calls.back() += list;
        points.assign(p, p + count);
        flags |= 0x10; // a polygon of its own, as the outline keeps it
        return true;
    }
    int32 GetPolyCount() { return int32(points.size()); }
    bool GetShapePoly(cJNPoint* out, int32 count) {
        for (int32 i = 0; i < count && size_t(i) < points.size(); ++i)
            out[i] = points[size_t(i)];
        return true;
    }
    uint32 flags = 0;
    uint32 colors[4] = {};
    std::vector<cJNPoint> points;
};

class FakeTextTicker : public FakeControl {
public:
    FakeTextTicker() : FakeControl(nKWScriptClasses::kITextTicker) {}
    bool SetSpeed(uint32 s) {
        Note("SetSpeed", s);
        speed = s;
        return true;
    }
    uint32 GetSpeed() { return speed; }
    bool SetFrequency(uint32 f) {
        Note("SetFrequency", f);
        frequency = f;
        return true;
    }
    uint32 GetFrequency() { return frequency; }
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool AddMessage(cIKWString* text, uint32 fore, uint32 back, uint32 flags, void* data) {
        Note("AddMessage", *text, fore, back, flags);
        return true;
    }
    uint32 speed = 2, frequency = 50;
};

class FakeGen : public FakeControl, public FakeGutterPair<FakeGen> {
public:
    FakeGen() : FakeControl(nKWScriptClasses::kIGen) {}
    ~FakeGen() override {
        if (proc != nullptr)
            proc->Release();
    }
    bool SetWinGenFlag(uint32 f, bool on) {
        Note("SetWinGenFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetWinGenFlag(uint32 f) { return flags.Get(f); }
    bool SetUserData(uint32 d) {
        Note("SetUserData", d);
        userData = d;
        return true;
    }
    uint32 GetUserData() { return userData; }
    bool SetBackgroundBitmap(uint32 type, cIKWBuffer* b) {
        Note("SetBackgroundBitmap", type, b);
        bltType = type;
        background = b;
        return true;
    }
    bool GetBackgroundBitmap(uint32& type, cIKWBuffer*& b) {
        b = background;
        return bltType && (type = *bltType, true);
    }
    cIKWBuffer* background = nullptr; // not a reference: compared only
    bool SetWinProc(cIKWWinProc* p) {
        calls.push_back(p == testProc ? "SetWinProc(the service's)" : "SetWinProc(a new one)");
        if (p != nullptr)
            p->AddRef();
        if (proc != nullptr)
            proc->Release();
        proc = p;
        return true;
    }
    bool AddColorBar(uint32 id, uint32 a, uint32 b, const cJNRect& r) {
        Note("AddColorBar", id, a, b, r);
        return true;
    }
    bool AddDividerH(uint32 a, int32 b) {
        Note("AddDividerH", a, b);
        return true;
    }
    FakeFlags flags;
    uint32 userData = 0;
    std::optional<uint32> bltType;
    cIKWWinProc* proc = nullptr;
    static inline cIKWWinProc* testProc = nullptr;
};

class FakeFolders : public FakeControl {
public:
    FakeFolders() : FakeControl(nKWScriptClasses::kIFolders) {}
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetOutlineBmp(cIKWBuffer* b) {
        Note("SetOutlineBmp", b);
        return true;
    }
    bool DeleteAllFolders() {
        Note("DeleteAllFolders");
        folders.clear();
        return true;
    }
    bool AddFolder(const cIKWString& name, uint32 value) {
        Note("AddFolder", name, value);
        folders.emplace_back(name.Data(), name.Strlen());
        return true;
    }
    bool GetFolderByIndex(uint32 i, cJNString& name) {
        return i < folders.size() && (name = folders[i], true);
    }
    std::vector<cJNString> folders;
};

class FakeFileBrowser : public FakeControl {
public:
    FakeFileBrowser() : FakeControl(nKWScriptClasses::kIFileBrowser) {}
    bool SetDefaultDirectoryLocation(const cIKWString& p) {
        Note("SetDefaultDirectoryLocation", p);
        path = cJNString(p.Data(), p.Strlen());
        return true;
    }
    bool GetDefaultDirectoryLocation(cJNString& p) {
        p = path;
        return true;
    }
    bool SetDefaultSelection(uint32 type, const cIKWString& name, const cIKWString& ext) {
        Note("SetDefaultSelection", type, name, ext);
        selection = {type, cJNString(name.Data(), name.Strlen()) + cJNString("|") +
                               cJNString(ext.Data(), ext.Strlen())};
        return true;
    }
    bool GetDefaultSelection(uint32& type, cJNString& name, cJNString& ext) {
        if (!selection)
            return false;
        type = selection->first;
        cJNString both = selection->second;
        name = both.SplitToken("|");
        ext = both;
        return true;
    }
    bool GetFileSort(uint32& a, uint32& b) {
        a = sorts[0];
        b = sorts[1];
        return true;
    }
    bool SetFileSort(uint32 a, uint32 b) {
        Note("SetFileSort", a, b);
        sorts[0] = a;
        sorts[1] = b;
        return true;
    }
    bool SetDirectorySort(uint32 d) {
        Note("SetDirectorySort", d);
        directorySort = d;
        return true;
    }
    uint32 GetDirectorySort() { return directorySort; }
    bool GetFileListLayout(uint32& a, uint32& b, uint32& c) {
        a = columns[0];
        b = columns[1];
        c = columns[2];
        return true;
    }
    bool SetFileListLayout(uint32 a, uint32 b, uint32 c) {
        Note("SetFileListLayout", a, b, c);
        columns[0] = a;
        columns[1] = b;
        columns[2] = c;
        return true;
    }
    bool SetNameFieldFont(cIKWFont* f) { return Font(0, f); }
    bool SetTypeFieldFont(cIKWFont* f) { return Font(1, f); }
    bool SetDriveFieldFont(cIKWFont* f) { return Font(2, f); }
    bool SetNameFieldColors(uint32 i, uint32 c) { return Color(0, i, c); }
    bool SetTypeFieldColors(uint32 i, uint32 c) { return Color(1, i, c); }
    bool SetDriveFieldColors(uint32 i, uint32 c) { return Color(2, i, c); }
    uint32 GetNameFieldColors(uint32 i) { return fieldColors[0][i % 6]; }
    uint32 GetTypeFieldColors(uint32 i) { return fieldColors[1][i % 6]; }
    uint32 GetDriveFieldColors(uint32 i) { return fieldColors[2][i % 6]; }
    bool SetNameFieldAlignment(uint32 a) { return Align(0, a); }
    bool SetTypeFieldAlignment(uint32 a) { return Align(1, a); }
    bool SetDriveFieldAlignment(uint32 a) { return Align(2, a); }
    uint32 GetNameFieldAlignment() { return aligns[0]; }
    uint32 GetTypeFieldAlignment() { return aligns[1]; }
    uint32 GetDriveFieldAlignment() { return aligns[2]; }
    bool SetIconColumnWidth(uint32 w) {
        Note("SetIconColumnWidth", w);
        iconWidth = w;
        return true;
    }
    uint32 GetIconColumnWidth() { return iconWidth; }
    bool SetTypeColumnWidth(uint32 w) {
        Note("SetTypeColumnWidth", w);
        typeWidth = w;
        return true;
    }
    uint32 GetTypeColumnWidth() { return typeWidth; }
    bool SetRowHeight(uint32 h) {
        Note("SetRowHeight", h);
        rowHeight = h;
        return true;
    }
    uint32 GetRowHeight() { return rowHeight; }
    bool GetLineGrid(bool& on, uint32& c) {
        on = lineGrid.first;
        c = lineGrid.second;
        return true;
    }
    bool SetLineGrid(bool on, uint32 c) {
        Note("SetLineGrid", on, c);
        lineGrid = {on, c};
        return true;
    }
    bool GetColumnGrid(bool& on, uint32& c) {
        on = columnGrid.first;
        c = columnGrid.second;
        return true;
    }
    bool SetColumnGrid(bool on, uint32 c) {
        Note("SetColumnGrid", on, c);
        columnGrid = {on, c};
        return true;
    }
    bool GetHighlightColor(uint32& f, uint32& b) {
        f = highlight.first;
        b = highlight.second;
        return true;
    }
    bool SetHighlightColor(uint32 f, uint32 b) {
        Note("SetHighlightColor", f, b);
        highlight = {f, b};
        return true;
    }
    bool SetParentDirectoryText(const cIKWString& t) {
        Note("SetParentDirectoryText", t);
        backText = cJNString(t.Data(), t.Strlen());
        return true;
    }
    bool GetParentDirectoryText(cJNString& t) {
        t = backText;
        return true;
    }
    bool SetDriveListSize(uint32 n) {
        Note("SetDriveListSize", n);
        driveListSize = n;
        return true;
    }
    uint32 GetDriveListSize() { return driveListSize; }
    bool SetBackgroundColor(uint32 c) {
        Note("SetBackgroundColor", c);
        background = c;
        return true;
    }
    uint32 GetBackgroundColor() { return background; }
    bool SetBackgroundTransparent(bool on) {
        Note("SetBackgroundTransparent", on);
        transparent = on;
        return true;
    }
    bool GetBackgroundTransparent() { return transparent; }
    bool SetOutlineUse(bool on) {
        Note("SetOutlineUse", on);
        outline = on;
        return true;
    }
    bool GetOutlineUse() { return outline; }
    bool SetBackgroundImage(cIKWBuffer* b) {
        Note("SetBackgroundImage", b);
        return true;
    }
    bool AddFilter(const cIKWString& pattern, cIKWBuffer* icon, int32 value, uint32 set) {
        Note("AddFilter", pattern, icon, value, set);
        filters.emplace_back(cJNString(pattern.Data(), pattern.Strlen()), value);
        return true;
    }
    bool GetFilter(uint32 i, cJNString& pattern, cIKWBuffer*& icon, int32& value, uint32 set) {
        if (i >= filters.size())
            return false;
        pattern = filters[i].first;
        icon = nullptr;
        value = filters[i].second;
        return true;
    }
    bool Font(uint32 field, cIKWFont* f) {
        Note("SetFieldFont", field, f);
        return true;
    }
    bool Color(uint32 field, uint32 i, uint32 c) {
        Note("SetFieldColors", field, i, c);
        fieldColors[field][i % 6] = c;
        return true;
    }
    bool Align(uint32 field, uint32 a) {
        Note("SetFieldAlignment", field, a);
        aligns[field] = a;
        return true;
    }
    cJNString path, backText;
    std::optional<std::pair<uint32, cJNString>> selection;
    uint32 sorts[2] = {0, 2}, directorySort = 0, columns[3] = {0, 5, 1};
    uint32 fieldColors[3][6] = {}, aligns[3] = {1, 1, 1};
    uint32 iconWidth = 20, typeWidth = 20, rowHeight = 16, driveListSize = 5, background = 0;
    std::pair<bool, uint32> lineGrid{false, 0}, columnGrid{false, 0}, highlight{0, 0};
    bool transparent = false, outline = true;
    std::vector<std::pair<cJNString, int32>> filters;
};

class FakeTreeView : public FakeControl {
public:
    struct Node {
        std::string text;
        int32 parent = -1, position = -3;
        int32 icons[4] = {0, 1, 2, 3};
        uint32 colors[4] = {};
        cIKWFont* font = nullptr;
        bool expanded = false, selected = false;
    };
    FakeTreeView() : FakeControl(nKWScriptClasses::kITreeView) { nodes[0] = Node(); }
    bool SetTVFlag(uint32 f, bool on) {
        Note("SetTVFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetTVFlag(uint32 f) { return flags.Get(f); }
    bool SetIconGutter(uint32 v) {
        Note("SetIconGutter", v);
        iconGutter = v;
        return true;
    }
    uint32 GetIconGutter() { return iconGutter; }
    bool SetRowHeight(uint32 v) {
        Note("SetRowHeight", v);
        rowHeight = v;
        return true;
    }
    uint32 GetRowHeight() { return rowHeight; }
    bool SetMinMaxBoxSize(uint32 v) {
        Note("SetMinMaxBoxSize", v);
        boxSize = v;
        return true;
    }
    uint32 GetMinMaxBoxSize() { return boxSize; }
    bool SetBackgroundColor(uint32 c) {
        Note("SetBackgroundColor", c);
        background = c;
        return true;
    }
    uint32 GetBackgroundColor() { return background; }
    bool SetHighlightColor(uint32 c) {
        Note("SetHighlightColor", c);
        highlight = c;
        return true;
    }
    uint32 GetHighlightColor() { return highlight; }
    int32 AddImage(cIKWBuffer* b, const cJNRect& r) {
        Note("AddImage", b, r);
        images.push_back(r);
        buffers.push_back(b);
        return int32(images.size() - 1);
    }
    bool GetImage(int32 i, cIKWBuffer** b, cJNRect& r) {
        if (i < 0 || size_t(i) >= images.size())
            return false;
        if (b != nullptr)
            *b = buffers[size_t(i)];
        r = images[size_t(i)];
        return true;
    }
    bool GetImage(int32 i, cJNRect& r) { return GetImage(i, nullptr, r); }
    std::vector<cIKWBuffer*> buffers; // not references: compared only
    bool SetNodeText(int32 id, const cIKWString& t) {
        Note("SetNodeText", id, t);
        nodes[id].text.assign(t.Data(), t.Strlen());
        return true;
    }
    bool GetNodeText(int32 id, cJNString& t) {
        t = cJNString(nodes[id].text);
        return true;
    }
    bool SetNodeIcon(int32 id, int32 slot, int32 icon) {
        Note("SetNodeIcon", id, slot, icon);
        nodes[id].icons[slot & 3] = icon;
        return true;
    }
    int32 GetNodeIcon(int32 id, int32 slot) { return nodes[id].icons[slot & 3]; }
    bool SetNodeTextColor(int32 id, uint32 slot, uint32 c) {
        Note("SetNodeTextColor", id, slot, c);
        nodes[id].colors[slot & 3] = c;
        return true;
    }
    uint32 GetNodeTextColor(int32 id, uint32 slot) { return nodes[id].colors[slot & 3]; }
    bool SetNodeFont(int32 id, cIKWFont* f) {
        Note("SetNodeFont", id, f);
        nodes[id].font = f;
        return true;
    }
    bool SetNodeExpanded(int32 id, bool on) {
        Note("SetNodeExpanded", id, on);
        nodes[id].expanded = on;
        return true;
    }
    bool GetNodeExpanded(int32 id) { return nodes[id].expanded; }
    bool AddSelection(int32 id, bool notify) {
        Note("AddSelection", id, notify);
        nodes[id].selected = true;
        return true;
    }
    bool IsNodeSelected(int32 id) { return nodes[id].selected; }
    bool SetLineProperties(uint32 c, uint32 w) {
        Note("SetLineProperties", c, w);
        return true;
    }
    int32 InsertNode(int32 parent, int32 position, const cIKWString& t, void*) {
        const int32 id = int32(nodes.size());
        Note("InsertNode", parent, position, t);
        Node& n = nodes[id];
        n.parent = parent;
        n.position = position;
        n.text.assign(t.Data(), t.Strlen());
        return id;
    }
    int32 GetNodeParent(int32 id) { return nodes[id].parent; }
    int32 GetNodeInsertAfter(int32 id) { return nodes[id].position; }
    FakeFlags flags;
    uint32 iconGutter = 2, rowHeight = 16, boxSize = 9, background = 0, highlight = 0;
    std::vector<cJNRect> images;
    std::map<int32, Node> nodes;
};

class FakeGrid : public FakeControl {
public:
    struct CellFormat {
        cIKWFont* font = nullptr;
        uint32 colors[6] = {0x40000000, 0x40000000, 0x40000000, 0x40000000, 0x40000000, 0x40000000};
        int8 wrapping = -1;
        uint8 hAlign = 0, vAlign = 0, borderStyle = 0;
        uint32 borderColor = 0x40000000;
    };
    FakeGrid() : FakeControl(nKWScriptClasses::kIGrid) {}
    bool SetDefaultFontColor(uint32 c, uint32 i) {
        Note("SetDefaultFontColor", c, i);
        fontColor = c;
        return true;
    }
    bool GetDefaultFontColor(uint32& c, uint32) {
        c = fontColor;
        return true;
    }
    bool SetDefaultFont(cIKWFont* f) {
        Note("SetDefaultFont", f);
        return true;
    }
    bool SetDefaultTextAlignment(int32 a) {
        Note("SetDefaultTextAlignment", a);
        align = a;
        return true;
    }
    int32 GetDefaultTextAlignment() { return align; }
    bool SetDefaultTextWrapping(bool on) {
        Note("SetDefaultTextWrapping", on);
        wrapping = on;
        return true;
    }
    bool GetDefaultTextWrapping() { return wrapping; }
    bool SetGutters(int32 a, int32 b, int32 c, int32 d) {
        Note("SetGutters", a, b, c, d);
        gutters.Set(a, b, c, d);
        return true;
    }
    bool GetGutters(int32& a, int32& b, int32& c, int32& d) { return gutters.Get(a, b, c, d); }
    bool SetSelectionRules(int32 r, int32 m) {
        Note("SetSelectionRules", r, m);
        rule = r;
        maxSel = m;
        return true;
    }
    bool GetSelectionRules(int32& r, int32& m) {
        r = rule;
        m = maxSel;
        return true;
    }
    bool SetOutlineUse(bool on, uint32 c) {
        Note("SetOutlineUse", on, c);
        outlineColor = c;
        return true;
    }
    uint32 GetOutlineColor() { return outlineColor; }
    bool SetDefaultColumnWidth(int32 w) {
        Note("SetDefaultColumnWidth", w);
        columnWidth = w;
        return true;
    }
    int32 GetDefaultColumnWidth() { return columnWidth; }
    bool SetDefaultRowHeight(int32 h) {
        Note("SetDefaultRowHeight", h);
        rowHeight = h;
        return true;
    }
    int32 GetDefaultRowHeight() { return rowHeight; }
    bool EnableHeaders(bool c, bool r) {
        Note("EnableHeaders", c, r);
        return true;
    }
    bool SetHeaderSizes(int32 c, int32 r) {
        Note("SetHeaderSizes", c, r);
        headers = {c, r};
        return true;
    }
    bool GetHeaderSizes(int32& c, int32& r) {
        c = headers.first;
        r = headers.second;
        return true;
    }
    using cKWWin::SetFlag;
    bool SetFlag(uint32 f) {
        Note("SetFlag", f);
        flags |= f;
        return true;
    }
    bool ClearFlag(uint32 f) {
        Note("ClearFlag", f);
        flags &= ~f;
        return true;
    }
    bool IsFlagSet(uint32 f) { return (flags & f) != 0; }
    bool SetGridColors(uint32 c, uint32 r) {
        Note("SetGridColors", c, r);
        gridColors = {c, r};
        return true;
    }
    bool GetGridColors(uint32& c, uint32& r) {
        c = gridColors.first;
        r = gridColors.second;
        return true;
    }
    bool SetCellTextValue(int32 c, int32 r, const char* t, uint32 n, int32 one, bool flag) {
        Note("SetCellTextValue", c, r, cJNString(t, n), one, flag);
        texts[{c, r}].assign(t, n);
        return true;
    }
    bool GetCellTextValue(int32 c, int32 r, cIKWString& out) {
        auto it = texts.find({c, r});
        return it != texts.end() && out.FromChar(it->second.data(), uint32(it->second.size()));
    }
    std::map<std::pair<int32, int32>, std::string> texts;
    bool SetCellBitmap(int32 c, int32 r, cIKWBuffer* b, int32 one) {
        Note("SetCellBitmap", c, r, b, one);
        bitmaps[{c, r}] = b;
        return true;
    }
    bool GetCellBitmap(int32 c, int32 r, cIKWBuffer*& out) {
        auto it = bitmaps.find({c, r});
        out = it != bitmaps.end() ? it->second : nullptr;
        return it != bitmaps.end();
    }
    std::map<std::pair<int32, int32>, cIKWBuffer*> bitmaps; // not references: compared only
    bool SetCellFormat(int32 c, int32 r, const CellFormat& f) {
        Note("SetCellFormat", c, r, f.font, f.colors[0], f.wrapping, f.hAlign, f.vAlign, f.borderStyle,
             f.borderColor);
        return true;
    }
    bool SetColumnWidth(int32 first, int32 count, int32 w) {
        Note("SetColumnWidth", first, count, w);
        return true;
    }
    bool SetRowHeight(int32 first, int32 count, int32 h) {
        Note("SetRowHeight", first, count, h);
        return true;
    }
    uint32 fontColor = 0, outlineColor = 0, flags = 0x19bff;
    int32 align = 0, rule = 2, maxSel = 1, columnWidth = 100, rowHeight = 20;
    bool wrapping = false;
    std::pair<int32, int32> headers{0, 0};
    FakeFour<int32> gutters;
    std::pair<uint32, uint32> gridColors{0, 0};
};

} // namespace uiscripttest
