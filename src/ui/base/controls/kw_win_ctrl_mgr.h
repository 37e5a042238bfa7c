// cKWWinCtrlMgr, the window control manager service (kw_win_ctrl_mgr_interface.h): the look tables,
// the 22 colours it installs itself, the double-click time and the system sounds (kw_win_ctrl_mgr
// .cpp); the makers that dress one control with the default look (kw_win_ctrl_makers.cpp); making a
// control by kind through registered creators and the built-in table (kw_win_ctrl_creation.cpp).
//
// The controls are made through the object model by their class ids (control_faces.h): until the
// standard controls have registered their classes the makers answer null.
#pragma once

#include <list>
#include <map>

#include "framework/core/jn_system_service.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"

class cKWWinCtrlMgr : public cJNSystemService, public cIKWWinCtrlMgr {
public:
    static constexpr uint32 kDefaultDoubleClickMs = 750;

    cKWWinCtrlMgr();
    ~cKWWinCtrlMgr() override;
    cKWWinCtrlMgr(const cKWWinCtrlMgr&) = delete;
    cKWWinCtrlMgr& operator=(const cKWWinCtrlMgr&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNSystemService::AddRef(); }
    uint32 Release() override { return cJNSystemService::Release(); }

    // Installs the 22 default colours (once; again after a Shutdown).
    bool Init() override;
    // Empties every table and removes every creator.
    bool Shutdown() override;

    cIKWFont* SystemFont(uint32 id) override;
    bool SetSystemFont(uint32 id, cIKWFont* font) override;
    cIKWBuffer* SystemBMP(uint32 id) override;
    bool SetSystemBMP(uint32 id, cIKWBuffer* bitmap) override;

    cIKWWinBtn* CreateButton(uint32 style, uint32 id, const cIKWString& caption, cIKWBuffer* image,
                             const cJNRect* imageRect, uint32 keyEquivalent) override;
    cIKWWinBtn* CreateButton(uint32 id, const cIKWString& caption, cIKWBuffer* image, const cJNRect* imageRect,
                             uint32 keyEquivalent) override;
    cIKWWinBtn* CreateToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                   const cJNRect* imageRect, uint32 keyEquivalent) override;
    cIKWWinBtn* CreateRadioCheck(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                 const cJNRect* imageRect, uint32 keyEquivalent) override;
    cIKWWinText* CreateLabel(uint32 id, const cIKWString& caption) override;
    cIKWWinOptGrp* CreateOptGrp(uint32 id, const cIKWString& caption, const cJNRect* rect) override;
    cIKWWinBMP* CreateWinBMP(uint32 id, cIKWBuffer* bitmap, bool sizeToImage) override;
    cIKWWinSlider* CreateSlider(uint32 id, uint32 direction, int32 minimum, int32 maximum, int32 value) override;
    cIKWWinScrollbar* CreateScrollbar(uint32 id, uint32 direction, int32 minimum, int32 maximum,
                                      int32 value) override;
    cIKWWinSpinner* CreateSpinner(uint32 id, uint32 type, int32 minimum, int32 maximum, int32 step,
                                  int32 value) override;
    cIKWWinLineInput* CreateLineInput(uint32 id, bool editable) override;
    cIKWWinBtn* CreateFixedButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                  const cJNRect* imageRect, uint32 keyEquivalent) override;
    cIKWWinBtn* CreateFixedToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                        const cJNRect* imageRect, uint32 keyEquivalent) override;
    cIKWWinBtn* CreateCheckBox(uint32 id, const cIKWString& caption, cIKWBuffer* image, const cJNRect* imageRect,
                               uint32 keyEquivalent) override;
    cIKWWinBtn* CreateRadioButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                  const cJNRect* imageRect, uint32 keyEquivalent) override;

    bool RegisterCtrlCreator(cIKWCtrlCreator* creator) override;
    bool RemoveCtrlCreator(cIKWCtrlCreator* creator) override;
    bool CreateCtrl(uint32 kind, uint32 iid, void** out) override;

    void SetSystemSndVol(int32 volume) override;
    int32 GetSystemSndVol() override;
    uint32 SystemSndID(uint32 systemSoundId) override;
    void SetSystemSndID(uint32 systemSoundId, uint32 soundId) override;

    uint32 DefaultColor(uint32 id) override;
    bool SetDefaultColor(uint32 id, uint32 native) override;
    bool SetDefaultColor(uint32 id, uint8 r, uint8 g, uint8 b) override;
    bool DefaultColor(uint32 id, uint8& r, uint8& g, uint8& b) override;

    const cIKWString* DefaultText(uint32 id) override;
    bool SetDefaultText(uint32 id, const cIKWString* text) override;
    const cIKWString* GetFontMapping(uint32 id) override;
    uint32 GetFontMappingID(const cIKWString& name) override;
    bool SetFontMapping(uint32 id, const cIKWString* name) override;

    uint32 GetDoubleClickTimeMilliseconds() override { return mDoubleClickMs; }
    void SetDoubleClickTimeMilliseconds(uint32 ms) override { mDoubleClickMs = ms; }

    bool CreateDefaultCtrl(uint32 kind, uint32 iid, void** out) override;

    size_t GetCreatorCount() const { return mCreators.size(); }

private:
    // A table of referenced objects by id (fonts, bitmaps, texts, font names).
    template <class T> class tTable {
    public:
        ~tTable() { Clear(); }
        T* Get(uint32 id) const;
        void Set(uint32 id, T* value);
        void Clear();
        const std::map<uint32, T*>& Entries() const { return mEntries; }

    private:
        std::map<uint32, T*> mEntries;
    };

    // A control of `clsid` through the object model, seen as `iid`; null when none can be made.
    template <class T> static T* Make(uint32 clsid, uint32 iid) {
        cIKWCOM* com = KWCOM();
        void* out = nullptr;
        if (com == nullptr || !com->GetClassObject(clsid, iid, &out))
            return nullptr;
        return static_cast<T*>(out);
    }
    bool MakeOptionButton(uint32 imageId, uint32 iid, void** out);

    bool mInitialised = false;
    std::map<uint32, uint32> mColors;
    tTable<cIKWFont> mFonts;
    tTable<cIKWBuffer> mBitmaps;
    tTable<cIKWString> mTexts;
    tTable<cIKWString> mFontMappings;
    std::list<cIKWCtrlCreator*> mCreators;
    uint32 mDoubleClickMs = kDefaultDoubleClickMs;
};
