#include "props/vx_24bit_rgb_color_customizer.h"

#include "util/data/kw_variant.h"
#include "util/text/jn_string.h"

cIKWUnknown* cVX24BitRGBColorCustomizer::Create() {
    return static_cast<cIVXValueChecker*>(new cVX24BitRGBColorCustomizer);
}

bool cVX24BitRGBColorCustomizer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIVXValueFormatterIID) {
        *out = static_cast<cIVXValueFormatter*>(this);
    } else if (iid == kIVXValueCheckerIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIVXValueChecker*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

bool cVX24BitRGBColorCustomizer::GetPropertyValueString(uint32 id, const cIKWVariant& value,
                                                        cIKWString& out) {
    int rgb[3] = {0, 0, 0};
    if (const uint8* bytes = value.RefUint8()) {
        for (uint32 i = 0; i < 3 && i < value.GetCount(); ++i)
            rgb[i] = bytes[i];
    }
    out.Sprintf("Color: R:%d G:%d B:%d", rgb[0], rgb[1], rgb[2]);
    return true;
}

bool cVX24BitRGBColorCustomizer::ValueIsValid(uint32 id, const cIKWVariant& value) {
    return value.GetType() == (tagJNVariant::Array | tagJNVariant::Uint8) && value.GetCount() == 3;
}
