// Fake controls for the vocabulary tests: windows that answer their class's interface id with
// themselves and carry the operations the class's script form calls. Every setter is written into
// `calls` ("SetOutlineFlags(9)") and kept, so that the getters the writer asks answer what the
// reader set: a script read into a fake and written back must give the same text.
//
// Colours are kept as the native values they were given; a getter of a value that was never set
// answers false, as the controls do for unset values.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer_interface.h"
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

class FakeText : public FakeControl {
public:
    FakeText() : FakeControl(nKWScriptClasses::kIText) {}
    bool SetWinTextFlag(uint32 f, bool on) {
        Note("SetWinTextFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetWinTextFlag(uint32 f) { return flags.Get(f); }
    bool SetFontStyle(uint32 id) {
        Note("SetFontStyle", id);
        fontStyle = id;
        return true;
    }
    uint32 GetFontStyle() { return fontStyle; }
    bool SetTextColor(uint32 i, uint32 c) {
        Note("SetTextColor", i, c);
        colors[i] = c;
        return true;
    }
    bool GetTextColor(uint32 i, uint32& c) {
        auto it = colors.find(i);
        return it != colors.end() && (c = it->second, true);
    }
    bool SetGutters(int8 x, int8 y) {
        Note("SetGutters", x, y);
        gutters = {x, y};
        return true;
    }
    bool GetGutters(int32& x, int32& y) {
        x = gutters.first;
        y = gutters.second;
        return true;
    }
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
    uint32 fontStyle = 0x68963c4c;
    std::map<uint32, uint32> colors;
    std::pair<int32, int32> gutters{0, 0};
    std::optional<std::pair<int32, int32>> offsets;
    std::optional<uint32> alignment;
};

class FakeButton : public FakeControl {
public:
    FakeButton() : FakeControl(nKWScriptClasses::kIButton) {}
    bool SetBtnFlag(uint32 f, bool on) {
        Note("SetBtnFlag", f, on);
        flags.Set(f, on);
        return true;
    }
    bool GetBtnFlag(uint32 f) { return flags.Get(f); }
    bool SetFontStyle(uint32 id) {
        Note("SetFontStyle", id);
        fontStyle = id;
        return true;
    }
    uint32 GetFontStyle() { return fontStyle; }
    bool SetFont(cIKWFont* f) {
        Note("SetFont", f);
        return true;
    }
    bool SetFontColor(uint32 i, uint32 c) {
        Note("SetFontColor", i, c);
        colors[i] = c;
        return true;
    }
    bool GetFontColor(uint32 i, uint32& c) {
        auto it = colors.find(i);
        return it != colors.end() && (c = it->second, true);
    }
    bool SetGutters(uint8 a, uint8 b) {
        Note("SetGutters", a, b);
        gutters[0] = gutters[2] = a;
        gutters[1] = gutters[3] = b;
        return true;
    }
    bool SetGutters(uint8 a, uint8 b, uint8 c, uint8 d) {
        Note("SetGutters", a, b, c, d);
        gutters[0] = a;
        gutters[1] = b;
        gutters[2] = c;
        gutters[3] = d;
        return true;
    }
    bool GetGutters(int32& a, int32& b, int32& c, int32& d) {
        a = gutters[0];
        b = gutters[1];
        c = gutters[2];
        d = gutters[3];
        return true;
    }
    bool SetStyle(uint32 s, cIKWBuffer* image, const cJNRect* rect) {
        Note("SetStyle", s, image, rect);
        style = s;
        return true;
    }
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
    uint32 fontStyle = 0x68963c4c;
    std::map<uint32, uint32> colors;
    int32 gutters[4] = {};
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
        return true;
    }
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
        return true;
    }
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v < minimum ? minimum : v > maximum ? maximum : v;
        return true;
    }
    int32 GetValue() const { return value; }
    int32 minimum = 0, maximum = 100, value = 0;
    uint32 direction = 1;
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
    bool GetLineAndPageCount(int32& l, int32& p) {
        l = lines;
        p = pages;
        return true;
    }
    bool ImageSetup(const cJNRect& r, cIKWBuffer* b, int32 n) {
        Note("ImageSetup", r, b, n);
        return true;
    }
    bool SetValue(int32 v) {
        Note("SetValue", v);
        value = v;
        return true;
    }
    int32 GetValue() { return value; }
    int32 minimum = 0, maximum = 0, page = 1, line = 1, lines = 0, pages = 0, value = 0;
    uint32 orientation = 1;
};

} // namespace uiscripttest
