// The render properties: their registration (counts, defaults, ranges, names), lookups by name and
// initials, and setting by name from the ini file, the command line and single requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message_server2.h"
#include "ground/auto_ref_count.h"
#include "render/properties/vx9_render_properties.h"
#include "render/properties/vx9_render_property_setter.h"
#include "scoped_locale.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_cmd_line.h"

namespace {

cJNAutoRefCount<cVX9RenderProperties> Make() {
    return cJNAutoRefCount<cVX9RenderProperties>(new cVX9RenderProperties);
}

// Counts the render-properties-changed messages the server delivers.
class ChangeCounter final : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        if (message->GetType() == kVX9MsgRenderPropertiesChanged)
            ++count;
        return true;
    }
    int count = 0;
};

} // namespace

TEST(RenderProperties, RegistersEveryKeyWithItsDefault) {
    auto p = Make();
    EXPECT_EQ(p->NumBoolProperties(), 38u);
    EXPECT_EQ(p->NumIntProperties(), 24u);
    EXPECT_EQ(p->NumFloatProperties(), 15u);
    // A few keys of each kind, ranges included.
    EXPECT_FALSE(p->BoolValue(kRPForceSoftwareDriver));
    EXPECT_TRUE(p->BoolValue(kRPUseSecondStage));
    EXPECT_TRUE(p->BoolValue(kRPDoAutoZoomAndRotationChanges));
    EXPECT_EQ(p->IntValue(kRPTextureBits), 32);
    EXPECT_EQ(p->IntValue(kRPShadowQuality), 2);
    EXPECT_EQ(p->IntValue(kRPStringTextureCacheSize), 1024);
    EXPECT_EQ(p->IntRecord(kRPEffectPriorityLevel).minimum, 1);
    EXPECT_EQ(p->IntRecord(kRPEffectPriorityLevel).maximum, 5);
    EXPECT_FLOAT_EQ(p->FloatValue(kRPLightingUpdateDelta), 0.0001f);
    EXPECT_FLOAT_EQ(p->FloatValue(kRPOpaqueUIAlphaValue), 0.55f);
    EXPECT_FLOAT_EQ(p->FloatRecord(kRPSplatTextureScale).maximum, 128.0f);
    // Names lose their "k" and are upper case; shortcuts are the capitals in order.
    EXPECT_STREQ(p->NameFromBoolPropertyID(kRPRenderShadows), "RENDERSHADOWS");
    EXPECT_EQ(p->FloatRecord(kRPOpaqueUIAlphaValue).shortcut, "OUIAV");
    EXPECT_EQ(p->IntRecord(kRPBackingStoreMaxZoomBuildingsProps).shortcut, "BSMZBP");
    EXPECT_STREQ(p->NameFromIntPropertyID(99), "");

    // A later instance starts from the defaults again, whatever an earlier one was set to.
    p->SetIntValue(kRPShadowQuality, 0);
    auto q = Make();
    EXPECT_EQ(q->IntValue(kRPShadowQuality), 2);
    EXPECT_EQ(q->NumBoolProperties(), 38u);
}

TEST(RenderProperties, LookupByNameAndInitials) {
    auto p = Make();
    struct Case {
        char kind;
        const char* name;
        int id;
    };
    const Case cases[] = {
        {'b', "RenderShadows", 9}, {'b', "rendershadows", 9}, {'b', "RS", 9},   {'b', "rs", 9},
        {'b', "RenderSnapshot", 28}, {'b', "kRenderShadows", -1}, {'b', "USS", 11}, {'b', "", -1},
        {'i', "SD", 4},  {'i', "SoundDetail", 19}, {'i', "do", 16},  {'i', "LODO", 3},
        {'f', "PD", 3},  {'f', "ParticleDamping", 4}, {'f', "opaqueuialphavalue", 14}, {'f', "RS", -1},
    };
    for (const Case& c : cases) {
        const int id = c.kind == 'b'   ? p->BoolPropertyIDFromName(c.name)
                       : c.kind == 'i' ? p->IntPropertyIDFromName(c.name)
                                       : p->FloatPropertyIDFromName(c.name);
        EXPECT_EQ(id, c.id) << c.kind << " " << c.name;
    }
}

TEST(RenderProperties, NamesWithAnIUnderATurkishLocale) {
    // There the C library pairs I with a dotless i and i with a dotted I, neither of them a byte.
    auto before = Make();
    ScopedLocale turkish("tr_TR.UTF-8");
    if (!turkish.Active())
        GTEST_SKIP() << turkish.Missing();
    auto during = Make();
    for (cVX9RenderProperties* p : {before.get(), during.get()}) {
        EXPECT_EQ(p->IntPropertyIDFromName("sounddetail"), 19);
        EXPECT_EQ(p->FloatPropertyIDFromName("OPAQUEUIALPHAVALUE"), 14);
        EXPECT_EQ(p->BoolPropertyIDFromName("RenderSnapshot"), 28);
    }
    EXPECT_EQ(VX9SetRenderPropertyByName(during.get(), "rendersnapshot", "on"), eVX9RenderPropertySet::kSet);
    cJNCmdLine line("game -PAINTKNOBS:ParticleDensity,0.5");
    EXPECT_EQ(VX9ReadTunableRenderProperties(during.get(), nullptr, &line, nullptr), 1u);
    EXPECT_FLOAT_EQ(during->FloatValue(kRPParticleDensity), 0.5f);
}

TEST(RenderProperties, SettingByNameTogglesParsesAndReportsBadValues) {
    auto p = Make();
    // An empty value toggles a boolean.
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "RenderShadows", ""), eVX9RenderPropertySet::kSet);
    EXPECT_FALSE(p->BoolValue(kRPRenderShadows));
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "rs", ""), eVX9RenderPropertySet::kSet);
    EXPECT_TRUE(p->BoolValue(kRPRenderShadows));
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "PreferOpaque", "on"), eVX9RenderPropertySet::kSet);
    EXPECT_TRUE(p->BoolValue(kRPPreferOpaque));
    // Values are stored unchanged, above their range too; expressions are evaluated.
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "TexBindMaxFree", "40"), eVX9RenderPropertySet::kSet);
    EXPECT_FLOAT_EQ(p->FloatValue(kRPTexBindMaxFree), 40.0f);
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "ShadowQuality", "1+2"), eVX9RenderPropertySet::kSet);
    EXPECT_EQ(p->IntValue(kRPShadowQuality), 3);
    // A bad value changes nothing and says why; an unknown name is not an error of the value.
    cJNString why;
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "ShadowQuality", "lots", &why), eVX9RenderPropertySet::kBadValue);
    EXPECT_EQ(p->IntValue(kRPShadowQuality), 3);
    EXPECT_GT(why.Strlen(), 0u);
    EXPECT_EQ(VX9SetRenderPropertyByName(p, "NoSuchKnob", "1"), eVX9RenderPropertySet::kUnknownName);
}

TEST(RenderProperties, TunableValuesFromIniAndCommandLineAnnounceOnce) {
    cJNAutoRefCount<cKWMessageServer2> server(new cKWMessageServer2);
    server->Init();
    cJNAutoRefCount<ChangeCounter> counter(new ChangeCounter);
    server->AddNotification(counter, kVX9MsgRenderPropertiesChanged);

    const char* tmp = std::getenv("VELDRANE_TEST_TMP");
    const std::filesystem::path path = std::filesystem::path(tmp ? tmp : "/tmp") / "render_properties_test.ini";
    std::ofstream(path) << "[Render Properties]\nShadowQuality = 3\nTextureBits = lots of bits\nNoSuchKnob = 1\n"
                           "[Other]\nDepthOffset = 7\n";
    cJNIniFile ini(cJNString(path.string().c_str()));
    cJNCmdLine line("game -PaintKnobs:PD,0.25 -w \"/paintknobs:RS off\" -PaintKnobs:Bogus,1");
    auto p = Make();

    EXPECT_EQ(VX9ReadTunableRenderProperties(p, &ini, &line, server), 3u);
    EXPECT_EQ(p->IntValue(kRPShadowQuality), 3);
    EXPECT_EQ(p->IntValue(kRPTextureBits), 32); // the bad entry was skipped, the others applied
    EXPECT_EQ(p->IntValue(kRPDepthOffset), 2);   // another section
    EXPECT_FLOAT_EQ(p->FloatValue(kRPParticleDensity), 0.25f);
    EXPECT_FALSE(p->BoolValue(kRPRenderShadows));
    // Every PaintKnobs switch is taken off the command line, known or not.
    ASSERT_EQ(line.argc(), 2);
    EXPECT_STREQ(line.argv(1), "-w");

    server->OnTick(0);
    EXPECT_EQ(counter->count, 1);
    // Nothing known: nothing posted.
    cJNCmdLine none("game -PaintKnobs:Bogus,1");
    EXPECT_EQ(VX9ReadTunableRenderProperties(p, nullptr, &none, server), 0u);
    server->OnTick(0);
    EXPECT_EQ(counter->count, 1);
    server->RemoveNotification(counter, kVX9MsgRenderPropertiesChanged);
    server->Shutdown();
    std::filesystem::remove(path);
}
