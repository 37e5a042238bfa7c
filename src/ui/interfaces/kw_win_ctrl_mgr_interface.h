// The window control manager, `cIKWWinCtrlMgr`: the service that holds the look of every control
// (system fonts, system bitmaps, default colours, default texts, font-name mappings, the double-click
// time and the system sound ids) and makes controls with that look, by type (the makers) or by a
// 32-bit control kind (registered control creators first, then a built-in table). Controls ask it
// for their defaults by id when they are made, so the application restyles every control by
// installing other values at start-up. Reached as JN::WCM().
//
// Getters hand out stored pointers without a reference; makers hand out a new control with one
// reference for the caller. Main thread only. The slot order is the interface's contract.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWFont;
class cIKWString;
class cIKWWinBtn;
class cIKWWinText;
class cIKWWinOptGrp;
class cIKWWinBMP;
class cIKWWinSlider;
class cIKWWinScrollbar;
class cIKWWinSpinner;
class cIKWWinLineInput;

inline constexpr uint32 kIKWWinCtrlMgrIID = 0x22c2eb1f;
inline constexpr uint32 kKWWinCtrlMgrServiceID = 0xc2c2eb0f;
inline constexpr uint32 kKWWinCtrlMgrClassID = 0xc2c2eb0f;
inline constexpr uint32 kIKWCtrlCreatorIID = 0xa2ed067f;

// A factory of controls that takes part in CreateCtrl before the built-in table.
class cIKWCtrlCreator : public cIKWUnknown {
public:
    // Nothing in the system calls it.
    virtual bool Reserved() = 0;
    // Called once when the creator is registered; false refuses the registration.
    virtual bool Init() = 0;
    // Called once when it is removed.
    virtual bool Shutdown() = 0;
    // True when it made the control of `kind` and put a referenced `iid` face in `out`.
    virtual bool CreateCtrl(uint32 kind, uint32 iid, void** out) = 0;

protected:
    ~cIKWCtrlCreator() = default;
};

class cIKWWinCtrlMgr : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    virtual cIKWFont* SystemFont(uint32 id) = 0;
    // A null font removes the entry.
    virtual bool SetSystemFont(uint32 id, cIKWFont* font) = 0;
    virtual cIKWBuffer* SystemBMP(uint32 id) = 0;
    virtual bool SetSystemBMP(uint32 id, cIKWBuffer* bitmap) = 0;

    // Makers (the rectangle may be null: the control keeps its own).
    virtual cIKWWinBtn* CreateButton(uint32 style, uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                     const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                     const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                           const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateRadioCheck(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                         const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinText* CreateLabel(uint32 id, const cIKWString& caption) = 0;
    virtual cIKWWinOptGrp* CreateOptGrp(uint32 id, const cIKWString& caption, const cJNRect* rect) = 0;
    virtual cIKWWinBMP* CreateWinBMP(uint32 id, cIKWBuffer* bitmap, bool sizeToImage) = 0;
    virtual cIKWWinSlider* CreateSlider(uint32 id, uint32 direction, int32 minimum, int32 maximum,
                                        int32 value) = 0;
    virtual cIKWWinScrollbar* CreateScrollbar(uint32 id, uint32 direction, int32 minimum, int32 maximum,
                                              int32 value) = 0;
    virtual cIKWWinSpinner* CreateSpinner(uint32 id, uint32 type, int32 minimum, int32 maximum, int32 step,
                                          int32 value) = 0;
    virtual cIKWWinLineInput* CreateLineInput(uint32 id, bool editable) = 0;
    virtual cIKWWinBtn* CreateFixedButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                          const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateFixedToggleButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                                const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateCheckBox(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                       const cJNRect* imageRect, uint32 keyEquivalent) = 0;
    virtual cIKWWinBtn* CreateRadioButton(uint32 id, const cIKWString& caption, cIKWBuffer* image,
                                          const cJNRect* imageRect, uint32 keyEquivalent) = 0;

    // Creation by kind.
    virtual bool RegisterCtrlCreator(cIKWCtrlCreator* creator) = 0;
    virtual bool RemoveCtrlCreator(cIKWCtrlCreator* creator) = 0;
    virtual bool CreateCtrl(uint32 kind, uint32 iid, void** out) = 0;

    // System sounds, forwarded to the sound manager; 0 and nothing without one.
    virtual void SetSystemSndVol(int32 volume) = 0;
    virtual int32 GetSystemSndVol() = 0;
    virtual uint32 SystemSndID(uint32 systemSoundId) = 0;
    virtual void SetSystemSndID(uint32 systemSoundId, uint32 soundId) = 0;

    // Colours: stored 0x00RRGGBB; the one-argument forms speak the screen's native pixel values
    // (0, and black stored, without a graphic system).
    virtual uint32 DefaultColor(uint32 id) = 0;
    virtual bool SetDefaultColor(uint32 id, uint32 native) = 0;
    virtual bool SetDefaultColor(uint32 id, uint8 r, uint8 g, uint8 b) = 0;
    // 0, 0, 0 (false) when no colour is stored under the id.
    virtual bool DefaultColor(uint32 id, uint8& r, uint8& g, uint8& b) = 0;

    // Texts and font-name mappings: the caller's string objects are kept (with a reference).
    virtual const cIKWString* DefaultText(uint32 id) = 0;
    virtual bool SetDefaultText(uint32 id, const cIKWString* text) = 0;
    virtual const cIKWString* GetFontMapping(uint32 id) = 0;
    // The id of an entry whose name equals `name` exactly; 0 when none.
    virtual uint32 GetFontMappingID(const cIKWString& name) = 0;
    virtual bool SetFontMapping(uint32 id, const cIKWString* name) = 0;

    virtual uint32 GetDoubleClickTimeMilliseconds() = 0;
    virtual void SetDoubleClickTimeMilliseconds(uint32 ms) = 0;

    // The built-in table of CreateCtrl; false for any other kind.
    virtual bool CreateDefaultCtrl(uint32 kind, uint32 iid, void** out) = 0;

protected:
    ~cIKWWinCtrlMgr() = default;
};
