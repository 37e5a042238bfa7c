// The option group in scripts: fonts, flags, gutters, colours, caption, back image, outline colours
// and fill type in pass 1; in pass 2 the option buttons ("option", every one in script order), then
// their moves and sizes in one more walk, then the selection and "autofit"; and the writer, which
// writes the option buttons from the group's button children. The group's buttons are written
// through the button's interface, so the writer is a template over both.
// The control joins with JoinKWWinOptGrpScript<cIKWWinOptGrp, cIKWWinBtn>().
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "ui/script/vocabularies/vocabulary_support.h"
#include "util/base/int32_range.h"

namespace nKWOptGrpWords {
inline constexpr uint32 kMainCaption = 0xf00, kItemCaption = 0xf01, kDrawFill = 0xf02, kLabelFont = 0xf03;
inline constexpr uint32 kButtonFont = 0xf04, kLabelFontColorNormal = 0xf05, kCaptionTextResID = 0xf0a;
inline constexpr uint32 kBackImage = 0xf0b, kAutoFillType = 0xf0c, kOption = 0xf0d, kAutomatic = 0xf0e;
inline constexpr uint32 kManual = 0xf0f, kAutoFillSize = 0xf10, kOptionMoveTo = 0xf11, kOptionSetSize = 0xf12;
inline constexpr uint32 kOutlineColor = 0x40b, kInitSelection = 0x501;
inline constexpr uint32 kCaptionParam = 0x4a4af4ac;
} // namespace nKWOptGrpWords

// One field of an entry: the text before the next ':' (removed with it); empty, leaving the rest,
// when no ':' is left.
inline cJNString ScriptEntryField(cJNString& rest) {
    return rest.SplitToken(":");
}

template <class tFace, class tButton>
bool InterpretPropertiesKWWinOptGrp(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWOptGrpWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIOptGrp);
    if (!face)
        return false;
    uint32 v = 0;
    int32 a = 0, b = 0;
    if (firstPass) {
        // The fonts come before the flags: "maincaption" makes the caption at once, and made without
        // the script's label font it would take the control manager's font and keep that font's
        // colour as a label colour of its own, over the colour of the font named here.
        ApplyFontKey(window, params, kLabelFont, 0,
                     [&](uint32 n) { face->SetLabelFont(nKWScriptLook::SystemFont(n)); });
        ApplyFontKey(window, params, kButtonFont, 1,
                     [&](uint32 n) { face->SetBtnFont(nKWScriptLook::SystemFont(n)); });
        static constexpr struct {
            uint32 key, flag;
        } kFlags[] = {{kMainCaption, 1}, {kItemCaption, 2}, {kDrawFill, 4}, {kOutline, 8}};
        for (const auto& f : kFlags)
            if (GetPropertyUint32(params, f.key, v))
                face->SetOptGrpFlag(f.flag, v == 1);
        if (GetPropertyCoords(params, kGutters, a, b))
            face->SetGutters(uint8(a), uint8(b));
        uint32 native = 0;
        for (uint32 i = 0; i < 5; ++i)
            if (GetNativeColor(params, kLabelFontColorNormal + i, native))
                face->SetFontColor(i, native);
        uint32 group = 0, instance = 0;
        if (GetPropertyKey(params, kCaptionTextResID, group, instance)) {
            cJNString caption;
            if (LoadStringA(group, instance, caption))
                window->SetCaption(caption);
            SetGroupInstanceParam(window, kCaptionParam, group, instance);
        }
        if (GetPropertyKey(params, kBackImage, group, instance)) {
            tScriptImage image(group, instance);
            if (image)
                face->SetBackBMP(image.get());
            SetKWWinImage(window, group, instance, 0);
        }
        cJNString quad;
        uint32 c[12];
        if (GetPropertyString(params, kOutlineColor, quad) &&
            ScriptScan(quad.str(), "(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)(%d,%d,%d)", c, 12) == 12) {
            uint32 n[4];
            bool ok = true;
            for (int i = 0; i < 4; ++i)
                ok &= nKWScriptLook::NativeColor(uint8(c[3 * i]), uint8(c[3 * i + 1]), uint8(c[3 * i + 2]),
                                                 n[i]);
            if (ok)
                face->SetOutlineColors(n[0], n[1], n[2], n[3]);
        }
        if (GetPropertyUint32(params, kAutoFillType, v)) {
            uint32 size = 0;
            if (v != kAutomatic)
                face->SetAutoFillType(1, 0);
            else if (GetPropertyUint32(params, kAutoFillSize, size))
                face->SetAutoFillType(0, int32(size));
        }
        return true;
    }
    cJNString entry;
    for (const auto& [key, value] : params) {
        if (key != kOption || !TextOf(value, entry))
            continue;
        uint32 id = 0, third = 0, k[2] = {0, 0}, r[4];
        const cJNString idField = ScriptEntryField(entry);
        const cJNString caption = ScriptEntryField(entry);
        const cJNString thirdField = ScriptEntryField(entry);
        const cJNString keyField = ScriptEntryField(entry);
        // An entry whose id or third field does not read has no button to add. Ids are read as the
        // writer writes them, unsigned (a minus sign wraps), so that every 32-bit id reads back.
        // Each button comes out of the script run's window allowance (script_classes.h): the group
        // lays every button out again as one is added.
        if (ScriptScan(idField.str(), "%u", &id, 1) != 1 ||
            ScriptScan(thirdField.str(), "%d", &third, 1) != 1 || !nKWScriptClasses::TakeRunWindows(1))
            continue;
        const bool hasKey = ScriptScan(keyField.str(), "{%x,%x}", k, 2) == 2;
        std::optional<tScriptImage> image;
        if (hasKey)
            image.emplace(k[0], k[1]);
        cIKWBuffer* shown = image ? image->get() : nullptr;
        cJNRect rect(0, 0, 1, 1);
        if (ScriptScan(entry.str(), "(%d,%d,%d,%d)", r, 4) == 4)
            rect = cJNRect(int32(r[0]), int32(r[1]), int32(r[2]), int32(r[3]));
        else if (shown != nullptr)
            rect = image->Area(); // the strip shown whole, not one pixel of it
        face->OptBtnAdd(id, caption, third, shown, &rect);
        if (hasKey)
            if (tButton* button = face->GetOptBtn(id)) {
                SetKWWinImage(button->AsIKWWin(), k[0], k[1], 0);
                button->Release();
            }
    }
    for (const auto& [key, value] : params) {
        if ((key != kOptionMoveTo && key != kOptionSetSize) || !TextOf(value, entry))
            continue;
        uint32 id = 0;
        int32 x = 0, y = 0;
        const cJNString idField = ScriptEntryField(entry);
        uint32 p[2];
        if (ScriptScan(idField.str(), "%u", &id, 1) != 1 || ScriptScan(entry.str(), "(%d,%d)", p, 2) != 2)
            continue;
        x = int32(p[0]);
        y = int32(p[1]);
        if (key == kOptionMoveTo)
            face->OptBtnMoveTo(id, x, y);
        else
            face->OptBtnSize(id, x, y);
    }
    if (GetPropertyUint32(params, kInitSelection, v))
        face->SetValue(int32(v));
    if (ReadAutoFit(window, params))
        face->AutoSize();
    return true;
}

// The option buttons are written back-most first: a group's children are listed front-most first
// and each button added goes to the front, so this is the order the script added them in.
template <class tButton> struct tOptionWriter {
    cJNString* text;
    bool ok;
    std::vector<std::pair<uint32, tButton*>> buttons;
    static bool Collect(cIKWWin*, uint32 id, void* child, void* data) {
        static_cast<tOptionWriter*>(data)->buttons.emplace_back(id, static_cast<tButton*>(child));
        return true;
    }
    void WriteAll() {
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
            Write(it->first, it->second);
    }
    void Write(uint32 id, tButton* button) {
        tOptionWriter* self = this;
        cIKWWin* window = button->AsIKWWin();
        uint32 group = 0, instance = 0;
        nKWScriptWriter::GetKWWinImage(window, group, instance, 0);
        // The button keeps the first frame of its strip; the entry names the whole strip, as the
        // reader hands it to the button (8 frames for a radio-check button, 4 for a push or toggle
        // button), so that the entry reads back as the same image area.
        cJNRect image;
        button->GetImageArea(image);
        const uint32 style = button->GetStyle();
        const int64 frames = style == 4 ? 8 : style == 2 || style == 3 ? 4 : 1;
        image.right = JNSaturateToInt32(image.left + int64(image.Width()) * frames);
        cIKWString* caption = window->GetCaption();
        const std::string_view text =
            caption != nullptr ? std::string_view(caption->Data(), caption->Strlen()) : std::string_view();
        self->ok &= nKWScriptWriter::TagOptGrpOption(*self->text, "option", id, text, 0, group, instance,
                                                     image.left, image.top, image.right, image.bottom);
        cJNRect area;
        window->GetArea(area);
        nKWScriptWriter::TagOptGrpPoint(*self->text, "optionmoveto", id, area.left, area.top);
        nKWScriptWriter::TagOptGrpPoint(*self->text, "optionsetsize", id, area.Width(), area.Height());
    }
};

template <class tFace, class tButton> bool UnscriptKWWinOptGrp(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIOptGrp);
    if (!face)
        return true;
    TagBinary(text, "maincaption", face->GetOptGrpFlag(0x1));
    TagBinary(text, "itemcaption", face->GetOptGrpFlag(0x2));
    TagBinary(text, "drawfill", face->GetOptGrpFlag(0x4));
    TagBinary(text, "outline", face->GetOptGrpFlag(0x8));
    int32 a = 0, b = 0;
    face->GetGutters(a, b);
    TagPair(text, "gutters", a, b);
    if (!WriteWindowFont(text, "labelfont", window, 0) || !WriteWindowFont(text, "buttonfont", window, 1))
        return false;
    WritePairParam(text, "captiontextresid", window, nKWOptGrpWords::kCaptionParam);
    WriteWindowImage(text, "backimage", window, 0);
    static const char* const kColors[5] = {"labelfontcolornormal", "labelfontcolordisabled",
                                           "buttonfontcolornormal", "buttonfontcolorhilited",
                                           "buttonfontcolordisabled"};
    uint32 c[4] = {};
    for (uint32 i = 0; i < 5; ++i)
        if (face->GetFontColor(i, c[0]))
            TagNativeColor(text, kColors[i], c[0]);
    if (face->GetOutlineColors(c[0], c[1], c[2], c[3]))
        TagNativeColorQuad(text, "outlinecolor", c[0], c[1], c[2], c[3]);
    TagInt(text, "initselection", face->GetValue());
    int32 type = 0, size = 0;
    if (face->GetAutoFillType(type, size)) {
        TagSymbol(text, "autofilltype", type == 0 ? "automatic" : "manual");
        if (type == 0)
            TagInt(text, "autofillsize", size);
    }
    WriteAutoFit(text, window);
    tOptionWriter<tButton> options{&text, true, {}};
    window->EnumChildren(nKWScriptClasses::kIButton, &tOptionWriter<tButton>::Collect, &options);
    options.WriteAll();
    return options.ok;
}

template <class tFace, class tButton> void JoinKWWinOptGrpScript() {
    JoinScriptClass(nKWScriptClasses::kIOptGrp, &InterpretPropertiesKWWinOptGrp<tFace, tButton>,
                    &UnscriptKWWinOptGrp<tFace, tButton>);
}
