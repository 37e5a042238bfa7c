#include "ui/script/legacy/common_vocabulary.h"

#include "ground/auto_ref_count.h"

#include "ui/base/win/kw_win_interface.h"
#include "ui/script/legacy/script_properties.h"
#include "ui/script/legacy/script_scan.h"
#include "util/data/jn_variant.h"

using namespace nKWScriptProps;
using namespace nKWCommonWords;

namespace {

struct tFlagKey {
    uint32 key;
    uint32 mask;
};

constexpr tFlagKey kPass1Flags[] = {
    {0xf01a, cIKWWin::kWinFlagVisible},     {0xf01c, cIKWWin::kWinFlagMoveable},
    {0xf01d, cIKWWin::kWinFlagSizeable},    {0xf01e, cIKWWin::kWinFlagSortable},
    {0xf025, cIKWWin::kWinFlagAcceptFocus}, {0xf026, cIKWWin::kWinFlagAlphaBlend},
    {0xf023, cIKWWin::kWinFlagMouseTrans},  {0xf024, cIKWWin::kWinFlagIgnoreMouse},
};

constexpr tFlagKey kPass2Flags[] = {
    {0xf01b, cIKWWin::kWinFlagEnabled},    {0xf01f, cIKWWin::kWinFlagPBuff},
    {0xf020, cIKWWin::kWinFlagPBuffTrans}, {0xf021, cIKWWin::kWinFlagPBuffErase},
    {0xf022, cIKWWin::kWinFlagPBuffVid},
};

void ApplyFlags(cIKWWin* window, const tKWScriptParams& params, const tFlagKey* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32 value = 0;
        if (GetPropertyUint32(params, rows[i].key, value))
            window->SetFlag(rows[i].mask, value != 0);
    }
}

void Pass1(cIKWWin* window, const tKWScriptParams& params) {
    window->SetFlag(cIKWWin::kWinFlagVisible, true);
    window->SetFlag(cIKWWin::kWinFlagPBuff, true);
    window->SetFlag(cIKWWin::kWinFlagSortable, false);
    window->SetFlag(cIKWWin::kWinFlagPBuffTrans, true);
    window->SetFlag(cIKWWin::kWinFlagPBuffErase, true);
    window->SetFlag(cIKWWin::kWinFlagAlphaBlend, false);
    window->SetFlag(cIKWWin::kWinFlagAcceptFocus, true);
    ApplyFlags(window, params, kPass1Flags, std::size(kPass1Flags));

    uint32 id = 0;
    if (GetPropertyUint32(params, kId, id))
        window->SetID(id);

    cJNString text;
    if (GetPropertyString(params, kArea, text)) {
        uint32 v[4];
        if (ScriptScan(text.str(), "( %d, %d, %d, %d)", v, 4) == 4)
            window->SetArea(cJNRect(int32(v[0]), int32(v[1]), int32(v[2]), int32(v[3])));
    } else {
        int32 x = 0, y = 0;
        if (GetPropertyCoords(params, kPos, x, y))
            window->KWWinMoveTo(x, y);
        if (GetPropertyCoords(params, kSize, x, y))
            window->SetSize(x, y);
    }

    uint8 r, g, b;
    if (GetPropertyColor(params, kFillColor, r, g, b))
        window->SetFillColor(r, g, b);
    if (GetPropertyString(params, kCaption, text))
        window->SetCaption(text);

    uint32 group = 0, instance = 0;
    if (GetPropertyString(params, kCaptionRes, text)) {
        uint32 v[2] = {0, 0};
        ScriptScan(text.str(), "{%x,%x}", v, 2); // a number that does not read counts as 0
        group = v[0];
        instance = v[1];
        cJNString caption;
        if (LoadStringA(group, instance, caption))
            window->SetCaption(caption);
        SetResourceKeyParam(window, nKWScriptParam::kCaptionRes,
                            cKWPersistResourceKey(kKWScriptTextType, group, instance));
    }
    SetGroupInstanceParam(window, nKWScriptParam::kCaptionGroupInstance, group, instance);

    if (HasProperty(params, kTransparent))
        window->SetFlag(cIKWWin::kWinFlagPBuffTrans, true);

    // Held, so that a step out of memory lets go of them too.
    const cJNAutoRefCount<cKWScriptComments> comments(new cKWScriptComments);
    for (uint32 i = 0; i < 8; ++i)
        GetPropertyString(params, kComments + i, comments->texts[i]);
    const cJNAutoRefCount<cJNVariant> holder(new cJNVariant(static_cast<cIKWUnknown*>(comments.get())));
    window->SetParam(nKWScriptParam::kComments, holder.get());
}

} // namespace

bool cKWScriptComments::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptCommentsIID)
        return cJNUnknown::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

bool InterpretPropertiesKWWinCommon(cIKWWin* window, const tKWScriptParams& params, bool firstPass) {
    if (window == nullptr)
        return false;
    if (firstPass)
        Pass1(window, params);
    else
        ApplyFlags(window, params, kPass2Flags, std::size(kPass2Flags));
    return true;
}
