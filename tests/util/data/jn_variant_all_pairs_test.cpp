// Every kind of value a variant can hold, read back as every type: no reading outside the value,
// no undefined conversion, and copies that keep the value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "util/data/jn_variant.h"
#include "util/data/jn_variant_scalars.h"
#include "util/text/jn_string.h"

namespace {

struct Source {
    std::string what;
    std::function<void(cJNVariant&)> make;
};

std::vector<Source> Sources() {
    std::vector<Source> s;
    const double d[] = {0.0, -0.0, 0.4, -3.9, 1e300, -1e300, 1e19, -1e19, 4294967296.0,
                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
    for (double v : d) {
        s.push_back({"f64 " + std::to_string(v), [v](cJNVariant& x) { x.SetValFloat64(v); }});
        s.push_back({"f32 " + std::to_string(v), [v](cJNVariant& x) { x.SetValFloat32(float(v)); }});
        s.push_back({"text of f64 " + std::to_string(v), [v](cJNVariant& x) {
                         cJNVariant f;
                         f.SetValFloat64(v);
                         cJNString t;
                         f.GetValString(t);
                         x.SetValString(t);
                     }});
    }
    s.push_back({"u64 max", [](cJNVariant& x) { x.SetValUint64(~0ull); }});
    s.push_back({"s64 min", [](cJNVariant& x) { x.SetValSint64(std::numeric_limits<int64>::min()); }});
    s.push_back({"s32 min", [](cJNVariant& x) { x.SetValSint32(std::numeric_limits<int32>::min()); }});
    s.push_back({"s8 -1", [](cJNVariant& x) { x.SetValSint8(-1); }});
    s.push_back({"char 0xFF", [](cJNVariant& x) { x.SetValChar(char(0xFF)); }});
    s.push_back({"unicode 0xFFFF", [](cJNVariant& x) { x.SetValJNUnicodeChar(u'\xFFFF'); }});
    s.push_back({"voidptr", [](cJNVariant& x) { x.SetValVoidPtr(reinterpret_cast<void*>(0x1234)); }});
    s.push_back({"bool", [](cJNVariant& x) { x.SetValBool(true); }});
    s.push_back({"empty", [](cJNVariant&) {}});
    s.push_back({"null reference", [](cJNVariant& x) { x.SetValUnknown(nullptr); }});
    s.push_back({"byte block", [](cJNVariant& x) { x.SetValVoid("\x01\x02", 2); }});
    s.push_back({"empty byte block", [](cJNVariant& x) { x.SetValVoid(nullptr, 0); }});
    // Arrays of every element type, empty and with one element.
#define JN_ADD_ARRAYS(suffix, type, arg)                                                                     \
    s.push_back({"empty " #suffix " array", [](cJNVariant& x) { x.Ref##suffix(nullptr, 0); }});             \
    s.push_back({"one " #suffix, [](cJNVariant& x) { x.Ref##suffix(nullptr, 1); }});
    JN_VARIANT_SCALARS(JN_ADD_ARRAYS)
#undef JN_ADD_ARRAYS
    const char* texts[] = {"",       "0x",    "0xg",  "0xFFFFFFFFFFFFFFFFFF", "-",      "--1",   ".",   "1e",
                           "e5",     "1e400", "-1e400", "1e-400",             "nan",    "inf",   "-inf", "t",
                           "True",   "1.2.3", "1-2",   "99999999999999999999999999", "-99999999999999999999999",
                           "1e5e5",  "-.5",   " 7",    "0x10",                "\xFF\xFE"};
    for (const char* t : texts)
        s.push_back({std::string("text '") + t + "'", [t](cJNVariant& x) { x.SetValString(cJNString(t)); }});
    return s;
}

} // namespace

TEST(JNVariantAllPairs, EveryValueReadsAsEveryType) {
    for (const Source& src : Sources()) {
        SCOPED_TRACE(src.what);
        cJNVariant v;
        src.make(v);
        const uint16 type = v.GetType();
#define JN_READ(suffix, type_, arg)                                                                          \
    {                                                                                                        \
        type_ out{};                                                                                         \
        EXPECT_TRUE(v.GetVal##suffix(out)) << #suffix;                                                       \
        (void)v.GetVal##suffix();                                                                            \
    }
        JN_VARIANT_SCALARS(JN_READ)
#undef JN_READ
        cJNString text;
        v.GetValString(text);
        cIKWString* created = nullptr;
        if (v.CreateValString(&created))
            created->Release();
        // Copies keep the type and the text form.
        cJNVariant copy(v);
        EXPECT_EQ(copy.GetType(), type);
        EXPECT_EQ(copy.GetCount(), v.GetCount());
        cJNString copyText;
        copy.GetValString(copyText);
        EXPECT_STREQ(copyText.ToChar(), text.ToChar());
        cIKWVariant* made = nullptr;
        ASSERT_TRUE(v.CreateCopy(&made));
        EXPECT_EQ(made->GetType(), type);
        made->Release();
        // Reading left the value as it was.
        EXPECT_EQ(v.GetType(), type);
    }
}
