// Arbitrary text as the game's "Graphics Rules.sgr" through the graphics configuration rule manager:
// read (skipping the lines that do not parse), applied to render properties that know a few names,
// logged, and asked for every option group. The first byte chooses the machine's facts (hardware
// driver or not, a named card or Mesa's llvmpipe) and whether the log is written. Nothing may crash,
// hang, or grow a list from a number in the file.
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fuzz_scratch_folder.h"
#include "framework/core/kw_framework.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/config/vx9_config_rule_manager.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "props/rules/vx9_render_properties.h"

namespace {

class cFuzzProperties : public cIVX9RenderProperties, public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override { return cJNUnknown::QueryInterface(iid, out); }
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }
    uint32 NumBoolProperties() const override { return 2; }
    uint32 NumIntProperties() const override { return 1; }
    uint32 NumFloatProperties() const override { return 1; }
    bool BoolValue(uint32 id) const override { return id < 2 && bools[id]; }
    int IntValue(uint32) const override { return detail; }
    float FloatValue(uint32) const override { return bias; }
    void SetBoolValue(uint32 id, bool value) override {
        if (id >= 2)
            std::abort();
        bools[id] = value;
    }
    void SetIntValue(uint32 id, int value) override {
        if (id != 0)
            std::abort();
        detail = value;
    }
    void SetFloatValue(uint32 id, float value) override {
        if (id != 0)
            std::abort();
        bias = value;
    }
    int BoolPropertyIDFromName(const char* name) override {
        const std::string n = Lower(name);
        return n == "forcesoftwaredriver" ? 0 : n == "rendershadows" ? 1 : -1;
    }
    int IntPropertyIDFromName(const char* name) override { return Lower(name) == "texturebits" ? 0 : -1; }
    int FloatPropertyIDFromName(const char* name) override {
        return Lower(name) == "particledensity" ? 0 : -1;
    }
    const char* NameFromBoolPropertyID(uint32 id) const override {
        return id == 0 ? "forcesoftwaredriver" : "rendershadows";
    }
    const char* NameFromIntPropertyID(uint32) const override { return "texturebits"; }
    const char* NameFromFloatPropertyID(uint32) const override { return "particledensity"; }

    bool bools[2] = {false, true};
    int detail = 32;
    float bias = 1.0f;

private:
    static std::string Lower(const char* s) {
        std::string out;
        for (; *s; ++s)
            out += char(std::tolower(static_cast<unsigned char>(*s)));
        return out;
    }
};

const std::string& Folder() {
    static const std::string folder = fuzzfile::ScratchFolder("config_rules_fuzz") + "/";
    return folder;
}

void SetUpOnce() {
    static bool done = [] {
        // Kept for the whole run: the object model's directors still reach it while the program ends.
        static cKWFramework* framework = new cKWFramework;
        cKWFramework::sSetFrameWork(framework);
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
        VX9RegisterRulesClasses();
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    const std::string& folder = Folder();
    const uint8_t choice = size > 0 ? data[0] : 0;
    FILE* file = std::fopen((folder + "Graphics Rules.sgr").c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    tVX9ConfigFacts facts;
    if (choice & 1)
        facts.flags |= 1u << kVX9ConfigHardwareDriver;
    facts.strings[kVX9ConfigComputerName] = "fuzz";
    facts.strings[kVX9ConfigCardName] = (choice & 2) ? "llvmpipe (LLVM 15.0.6, 256 bits)" : "Rocket 9000";
    facts.strings[kVX9ConfigCardVersion] = (choice & 2)
                                               ? "Vendor: 0000, Device: 0000, Board: 0000, Chipset: 0000"
                                               : "Vendor: 10de, Device: 1234, Board: 0000, Chipset: 00a1";
    facts.numbers[kVX9ConfigTextureStages] = 2;
    facts.numbers[kVX9ConfigMemory] = 4096;

    cFuzzProperties* properties = new cFuzzProperties;
    properties->AddRef();
    auto* rules = new cVX9ConfigRuleManager;
    rules->AddRef();
    rules->SetFolders(folder, folder);
    rules->SetFirstRun((choice & 8) != 0);
    rules->SetWriteLogSwitch((choice & 4) ? "on" : "off");
    rules->SetFacts(facts);
    rules->Init(properties);
    rules->SetOptionsFromConfiguration();
    // Group numbers come from the file: the lists stay within the groups a rule file may name.
    if (rules->OptionGroups().size() > 1024)
        std::abort();
    for (uint32 group = 0; group < 20; ++group) {
        const uint32 setting = rules->GetOptionGroupAutoSetting(group);
        rules->ApplyOptionGroupSetting(group, setting);
        rules->ApplyOptionGroupSetting(group, 0);
    }
    rules->Release();
    properties->Release();
    return 0;
}
