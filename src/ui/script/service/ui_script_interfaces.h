// The faces of the UI script service and of what it makes: a scriptable control (one per window tag,
// the legacy control being the one kind there is), the set of controls one script run made, the
// service itself and the game's loader of the images and texts that scripts name.
//
// A script run hands its caller a control set; each legacy control in it wraps one window. A
// control that owns its window removes it from its parent and shuts it down when the control goes,
// so releasing the set of a run takes its windows down; SetOwnControls(false) leaves them standing.
#pragma once

#include <vector>

#include "framework/object/game_class_ids.h"
#include "ground/kw_unknown.h"
#include "ui/script/terp/script_interfaces.h"
#include "util/data/jn_geometry.h"

class cIKWBuffer;
class cIKWGDriver;
class cIKWString;
class cIKWVariant;
class cIKWWin;
class cIKWWinProc;
class cKWPersistResourceKey;

inline constexpr uint32 kIKWScriptableControlIID = 0x1a356083;
inline constexpr uint32 kIKWRenderControlIID = 0x5a356159;
inline constexpr uint32 kIKWLegacyControlIID = 0x9a4527cb;
inline constexpr uint32 kIKWScriptableControlSetIID = 0x1a35608a;
inline constexpr uint32 kIKWRenderControlSetIID = 0xfa35615f;
inline constexpr uint32 kIKWUIScriptServiceIID = 0xfa3562fa;
inline constexpr uint32 kIKWUILegacyScriptServiceIID = 0x7a4a48ed;

inline constexpr uint32 kKWUIScriptServiceID = 0x5a356e15;
inline constexpr int32 kKWUIScriptServicePriority = -3000000;

// Scripts: resource type 0, this group, the script's number as instance.
inline constexpr uint32 kKWUIScriptResourceType = 0;
inline constexpr uint32 kKWUIScriptResourceGroup = 0x96a006b0;

class cIKWScriptableControlSet;

class cIKWScriptableControl : public cIKWUnknown {
public:
    // Builds the control from one tag's properties. The answer means nothing.
    virtual bool SetParameters(tKWScriptParams& params) = 0;
    // The words of the control's tag (no reference added).
    virtual cIKWScriptVocab* GetControlVocabulary() = 0;
    virtual uint32 GetID() = 0;
    virtual void SetID(uint32 id) = 0;
    virtual void SetOwnControl(bool own) = 0;
    virtual bool ImplementInterface(cIKWScriptableControlSet* set, uint32 index, uint32 iid,
                                    cIKWVariant* value) = 0;
    virtual bool SetParent(cIKWScriptableControl* parent) = 0;

protected:
    ~cIKWScriptableControl() = default;
};

class cIKWRenderControl : public cIKWUnknown {
public:
    virtual bool Render(cIKWGDriver* driver) = 0;
    virtual bool SetArea(const cJNRect& area) = 0;
    virtual bool GetArea(cJNRect& area) = 0;
    virtual bool ControlEvent(cJNPoint& point, uint32 event) = 0;

protected:
    ~cIKWRenderControl() = default;
};

class cIKWLegacyControl : public cIKWUnknown {
public:
    // The wrapped window (no reference added).
    virtual cIKWWin* GetControl() = 0;
    virtual void SetOwnControl(bool own) = 0;
    virtual void ForceControl(cIKWWin* window) = 0;
    virtual void UseWinProc(cIKWWinProc* proc) = 0;
    // The window written back as one window tag: a new string with one reference for the caller.
    virtual bool GetScriptFragment(cIKWString** out) = 0;

protected:
    ~cIKWLegacyControl() = default;
};

class cIKWScriptableControlSet : public cIKWUnknown {
public:
    // The controls in insertion order (the set holds one reference on each).
    virtual const std::vector<cIKWScriptableControl*>& AsKWArray() = 0;
    virtual bool Insert(cIKWScriptableControl* control) = 0;
    // No reference added by the getters; null when there is none.
    virtual cIKWScriptableControl* GetByID(uint32 id) = 0;
    virtual cIKWScriptableControl* GetByIndex(uint32 index) = 0;
    virtual cIKWWin* GetByIDAsIKWWin(uint32 id) = 0;
    virtual cIKWWin* GetByIndexAsIKWWin(uint32 index) = 0;
    virtual void SetOwnControls(bool own) = 0;
    virtual uint32 GetSize() = 0;
    virtual bool ThroughClass(uint32 iid, cIKWVariant* value) = 0;
    virtual bool Render(cIKWGDriver* driver) = 0;
    virtual bool ControlEvent(cJNPoint& point, uint32 event) = 0;

protected:
    ~cIKWScriptableControlSet() = default;
};

// The render set's operations (Render, ControlEvent) are among the control set's own, and its id
// answers the same face.
using cIKWRenderControlSet = cIKWScriptableControlSet;

// The game's loader of the images and texts that scripts name by resource key.
class cIKWUIScriptServiceResourceFactory : public cIKWUnknown {
public:
    // The image with one reference for the caller, or null.
    virtual cIKWBuffer* KWUIScriptLoadBuffer(const cKWPersistResourceKey& key) = 0;
    // A new string with one reference for the caller, or null.
    virtual cIKWString* KWUIScriptLoadString(const cKWPersistResourceKey& key) = 0;
    virtual bool KWUIScriptLoadString(const cKWPersistResourceKey& key, cIKWString& out) = 0;

protected:
    ~cIKWUIScriptServiceResourceFactory() = default;
};

class cIKWUIScriptService : public cIKWUnknown {
public:
    // The window `id` of the script `key`, built under `parent` (the main window when null), with one
    // reference for the caller; null when the script is missing, fails or has no such window.
    virtual cIKWWin* CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id) = 0;
    // The same window asked for `iid`; the answer's reference is the caller's.
    virtual bool CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id,
                                        uint32 iid, void** out) = 0;
    // The controls a run made, with one reference for the caller; null when the run failed.
    virtual cIKWScriptableControlSet* ExecuteScriptString(const cIKWString& text) = 0;
    virtual cIKWScriptableControlSet* ExecuteScriptFile(const cIKWString& path) = 0;
    virtual cIKWScriptableControlSet* ExecuteScriptResource(const cKWPersistResourceKey& key) = 0;
    // No reference added.
    virtual cIKWScriptTerp* GetScriptInterpreter() = 0;
    virtual cIKWUIScriptServiceResourceFactory* GetResourceFactory() = 0;
    virtual bool SetResourceFactory(cIKWUIScriptServiceResourceFactory* factory) = 0;

protected:
    ~cIKWUIScriptService() = default;
};

class cIKWUILegacyScriptService : public cIKWUnknown {
public:
    // The parent of the next run's top-level windows.
    virtual bool SetLegacyParent(cIKWWin* parent) = 0;
    // The window procedure every generic window of later runs gets.
    virtual bool SetLegacyWinProc(cIKWWinProc* proc) = 0;

protected:
    ~cIKWUILegacyScriptService() = default;
};
