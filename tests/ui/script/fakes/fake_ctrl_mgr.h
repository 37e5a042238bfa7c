// A window control manager for the script tests: the fonts it hands out are stand-ins told apart by
// their addresses (nothing draws with them), and the font-name mappings are the test's. Registered
// as the system service JN::WCM() finds.
#pragma once

#include <map>
#include <string>

#include "framework/core/jn_service_ids.h"
#include "framework/core/jn_system_service.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/text/jn_string.h"

namespace uiscripttest {

class FakeCtrlMgr : public cIKWWinCtrlMgr, public cJNSystemService {
public:
    FakeCtrlMgr() : cJNSystemService(nJNServiceIDs::kWinCtrlMgr, 0) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == nJNServiceIDs::kIWinCtrlMgr) {
            *out = static_cast<cIKWWinCtrlMgr*>(this);
            AddRef();
            return true;
        }
        return cJNSystemService::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    // Font n is the n-th byte of a private block: a distinct address per id below 256.
    static cIKWFont* FontOf(uint32 id) {
        static char block[256];
        return reinterpret_cast<cIKWFont*>(&block[id & 0xff]);
    }
    cIKWFont* SystemFont(uint32 id) override { return id < 256 ? FontOf(id) : nullptr; }
    bool SetSystemFont(uint32, cIKWFont*) override { return false; }
    cIKWBuffer* SystemBMP(uint32) override { return nullptr; }
    bool SetSystemBMP(uint32, cIKWBuffer*) override { return false; }
    cIKWWinBtn* CreateButton(uint32, uint32, const cIKWString&, cIKWBuffer*, const cJNRect*,
                             uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateButton(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateToggleButton(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateRadioCheck(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    cIKWWinText* CreateLabel(uint32, const cIKWString&) override { return nullptr; }
    cIKWWinOptGrp* CreateOptGrp(uint32, const cIKWString&, const cJNRect*) override { return nullptr; }
    cIKWWinBMP* CreateWinBMP(uint32, cIKWBuffer*, bool) override { return nullptr; }
    cIKWWinSlider* CreateSlider(uint32, uint32, int32, int32, int32) override { return nullptr; }
    cIKWWinScrollbar* CreateScrollbar(uint32, uint32, int32, int32, int32) override { return nullptr; }
    cIKWWinSpinner* CreateSpinner(uint32, uint32, int32, int32, int32, int32) override { return nullptr; }
    cIKWWinLineInput* CreateLineInput(uint32, bool) override { return nullptr; }
    cIKWWinBtn* CreateFixedButton(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateFixedToggleButton(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*,
                                        uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateCheckBox(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    cIKWWinBtn* CreateRadioButton(uint32, const cIKWString&, cIKWBuffer*, const cJNRect*, uint32) override {
        return nullptr;
    }
    bool RegisterCtrlCreator(cIKWCtrlCreator*) override { return false; }
    bool RemoveCtrlCreator(cIKWCtrlCreator*) override { return false; }
    bool CreateCtrl(uint32, uint32, void**) override { return false; }
    void SetSystemSndVol(int32) override {}
    int32 GetSystemSndVol() override { return 0; }
    uint32 SystemSndID(uint32) override { return 0; }
    void SetSystemSndID(uint32, uint32) override {}
    uint32 DefaultColor(uint32) override { return 0; }
    bool SetDefaultColor(uint32, uint32) override { return false; }
    bool SetDefaultColor(uint32, uint8, uint8, uint8) override { return false; }
    bool DefaultColor(uint32, uint8&, uint8&, uint8&) override { return false; }
    const cIKWString* DefaultText(uint32) override { return nullptr; }
    bool SetDefaultText(uint32, const cIKWString*) override { return false; }
    const cIKWString* GetFontMapping(uint32 id) override {
        auto it = mappings.find(id);
        return it != mappings.end() ? &it->second : nullptr;
    }
    uint32 GetFontMappingID(const cIKWString& name) override {
        for (auto& [id, text] : mappings)
            if (text.str() == std::string(name.Data(), name.Strlen()))
                return id;
        return 0;
    }
    bool SetFontMapping(uint32 id, const cIKWString* name) override {
        if (name == nullptr)
            mappings.erase(id);
        else
            mappings[id] = cJNString(name->Data(), name->Strlen());
        return true;
    }
    uint32 GetDoubleClickTimeMilliseconds() override { return 500; }
    void SetDoubleClickTimeMilliseconds(uint32) override {}
    bool CreateDefaultCtrl(uint32, uint32, void**) override { return false; }

    std::map<uint32, cJNString> mappings;
};

} // namespace uiscripttest
