// The generic framed window in scripts: its flags, user data, background image with its blit type
// and gutters in pass 1, after which it gets the do-nothing window procedure (the script service's
// own procedure, when it holds one, replaces it before Init); its colour bars and dividers in pass 2
// in one walk; and the writer of the same keys. The bars and dividers a script added are recorded
// on the window in script order, so that the writer writes back those that are still there.
// The control joins with JoinPQ3WinGenScript<cIKWWinGen>(), which also lets the script service give
// generic windows its window procedure.
#pragma once

#include <cstdio>
#include <vector>

#include "framework/object/kw_dummy_win_proc.h"
#include "ui/script/vocabularies/vocabulary_support.h"
#include "util/data/jn_variant.h"

namespace nKWGenWords {
inline constexpr uint32 kUserData = 0x10000, kBltType = 0x10001, kDivider = 0x10002, kBlueBar = 0x10003;
inline constexpr uint32 kMoveable = 0x10004, kTitleBar = 0x1000d, kPaint = 0x1000e, kSideBar = 0x1000f;
inline constexpr uint32 kImageParam = 0xab428c5d;
// The window parameter of the recorded bars: six numbers each (0 for a colour bar or 1 for a
// divider, the id, then the bar's four numbers or the divider's place and three zeros).
inline constexpr uint32 kBarsParam = 0xab428c5e;
inline constexpr uint32 kBarWords = 6;

inline void StoreBars(cIKWWin* window, const std::vector<uint32>& bars) {
    auto* value = new cJNVariant(bars.data(), uint32(bars.size()), tagJNVariant::Uint32);
    value->AddRef();
    window->SetParam(kBarsParam, value);
    value->Release();
}
inline std::vector<uint32> RecordedBars(cIKWWin* window) {
    std::vector<uint32> bars;
    cIKWVariant* value = nullptr;
    if (!window->GetParam(kBarsParam, &value) || value == nullptr)
        return bars;
    if (value->GetType() == (tagJNVariant::Array | tagJNVariant::Uint32) && value->GetCount() % kBarWords == 0) {
        const uint32* words = static_cast<cJNVariant*>(value)->RefUint32();
        bars.assign(words, words + value->GetCount());
    }
    value->Release();
    return bars;
}
} // namespace nKWGenWords

template <class tFace>
bool InterpretPropertiesPQ3WinGen(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    using namespace nKWScriptVocab;
    using namespace nKWGenWords;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIGen);
    if (!face)
        return false;
    cJNString text;
    if (!firstPass) {
        // Each bar is a child window, looked for among the others before it is added: every bar
        // comes out of the script run's window allowance (script_classes.h), so that a script of
        // some hundred thousand bars cannot hold the game for minutes.
        std::vector<uint32> bars;
        for (const auto& [key, value] : params) {
            uint32 v[5] = {};
            if (key == kBlueBar && TextOf(value, text) &&
                ScriptScan(text.str(), "(%u,%d,%d,%d,%d)", v, 5) == 5 && nKWScriptClasses::TakeRunWindows(1)) {
                if (face->AddColorBar(v[0], 0, 0, cJNRect(int32(v[1]), int32(v[2]), int32(v[3]), int32(v[4]))))
                    bars.insert(bars.end(), {0, v[0], v[1], v[2], v[3], v[4]});
            } else if (key == kDivider && TextOf(value, text) && ScriptScan(text.str(), "(%u,%d)", v, 2) == 2 &&
                       nKWScriptClasses::TakeRunWindows(1)) {
                if (face->AddDividerH(v[0], int32(v[1])))
                    bars.insert(bars.end(), {1, v[0], v[1], 0, 0, 0});
            }
        }
        if (!bars.empty())
            StoreBars(window, bars);
        return true;
    }
    static constexpr struct {
        uint32 key, flag;
        bool setOnZero;
    } kFlags[] = {{kMoveable, 0x1, false},       {kMoveable + 1, 0x2, false},   {kMoveable + 2, 0x4, false},
                  {kMoveable + 3, 0x10, false},  {kMoveable + 4, 0x20, false},  {kMoveable + 5, 0x40, false},
                  {kMoveable + 6, 0x100, false}, {kMoveable + 7, 0x200, false}, {kMoveable + 8, 0x400, false},
                  {kTitleBar, 0x1000, true},     {kFill, 0x2000, true},         {kOutline, 0x4000, true},
                  {kPaint, 0x8000, true},        {kSideBar, 0x10000, false}};
    uint32 v = 0;
    for (const auto& f : kFlags)
        if (GetPropertyUint32(params, f.key, v))
            face->SetWinGenFlag(f.flag, f.setOnZero ? v == 0 : v != 0);
    if (GetPropertyUint32(params, kUserData, v))
        face->SetUserData(v);
    uint32 group = 0, instance = 0;
    if (ReadImageKey(window, params, kImage, kImageParam, 0, group, instance)) {
        tScriptImage image(group, instance);
        uint32 type = 0;
        if (GetPropertyUint32(params, kBltType, type) && type > 2)
            type = 1;
        if (image) {
            face->SetBackgroundBitmap(type, image.get());
            SetGivenImage(window, 0, image.get());
        }
    }
    int32 a = 0, b = 0;
    if (GetPropertyCoords(params, kGutters, a, b))
        face->SetGutters(uint8(a), uint8(b));
    auto* proc = new cKWDummyWinProc;
    proc->AddRef();
    face->SetWinProc(proc);
    proc->Release();
    return true;
}

template <class tFace> bool UnscriptPQ3WinGen(cIKWWin* window, cJNString& text) {
    using namespace nKWScriptVocab;
    tScriptFace<tFace> face(window, nKWScriptClasses::kIGen);
    if (!face)
        return true;
    uint32 type = 0;
    cIKWBuffer* background = nullptr;
    const bool hasBackground = face->GetBackgroundBitmap(type, background);
    WriteShownImageParam(text, "image", window, nKWGenWords::kImageParam, hasBackground ? background : nullptr);
    static constexpr tValueWord kTypes[] = {{0, "tiled"}, {1, "normal"}, {2, "edge"}};
    if (hasBackground)
        if (const char* word = WordOf(kTypes, type))
            TagSymbol(text, "blttype", word);
    TagInt(text, "userdata", int32(face->GetUserData()));
    static constexpr tValueWord kSet[] = {
        {0x1, "moveable"},        {0x2, "sizeable"},         {0x4, "defaultkeys"},
        {0x10, "closevisible"},   {0x20, "gobackvisible"},   {0x40, "minmaxvisible"},
        {0x100, "closedisabled"}, {0x200, "gobackdisabled"}, {0x400, "minmaxdisabled"}};
    for (const tValueWord& f : kSet)
        TagBinary(text, f.word, face->GetWinGenFlag(f.value));
    static constexpr tValueWord kClear[] = {
        {0x1000, "titlebar"}, {0x2000, "fill"}, {0x4000, "outline"}, {0x8000, "paint"}};
    for (const tValueWord& f : kClear)
        TagBinary(text, f.word, !face->GetWinGenFlag(f.value));
    TagBinary(text, "sidebar", face->GetWinGenFlag(0x10000));
    int32 a = 0, b = 0;
    face->GetGutters(a, b);
    TagPair(text, "gutters", a, b);
    // The bars and dividers in the order the script gave them; one its owner has taken away since
    // is not written.
    const std::vector<uint32> bars = nKWGenWords::RecordedBars(window);
    for (size_t i = 0; i + nKWGenWords::kBarWords <= bars.size(); i += nKWGenWords::kBarWords) {
        const uint32* bar = &bars[i];
        if (window->GetChildWindowFromID(bar[1]) == nullptr)
            continue;
        char value[80];
        if (bar[0] == 0)
            std::snprintf(value, sizeof value, "(%u,%d,%d,%d,%d)", bar[1], int32(bar[2]), int32(bar[3]),
                          int32(bar[4]), int32(bar[5]));
        else
            std::snprintf(value, sizeof value, "(%u,%d)", bar[1], int32(bar[2]));
        TagSymbol(text, bar[0] == 0 ? "bluebar" : "divider", value);
    }
    return true;
}

template <class tFace> bool SetScriptWinProcPQ3WinGen(cIKWWin* window, cIKWWinProc* proc) {
    nKWScriptVocab::tScriptFace<tFace> face(window, nKWScriptClasses::kIGen);
    return face && face->SetWinProc(proc);
}

template <class tFace> void JoinPQ3WinGenScript() {
    JoinScriptClass(nKWScriptClasses::kIGen, &InterpretPropertiesPQ3WinGen<tFace>, &UnscriptPQ3WinGen<tFace>);
    nKWScriptClasses::RegisterWinProcSetter(&SetScriptWinProcPQ3WinGen<tFace>);
}
