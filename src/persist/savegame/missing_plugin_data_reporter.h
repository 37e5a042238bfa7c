// After a city is loaded (or a new one made), finds the occupants whose content comes from a plug-in
// pack (property 0x6A871B82) and whose 3D models cannot be found, and shows one dialog listing the
// numbers of those packs. Nothing in the city changes; the report only informs the player.
//
// The reporter sits in the resource layer, below the occupants, properties, renderer and window
// subsystems it has to ask. It reaches them through tVX9MissingPluginServices, which the application
// fills from them when it makes the reporter at start-up (app/city_life/missing_pack_report.h);
// while a service is absent the reporter answers as the game does without it: no occupant manager
// ends the scan with false, no model lookup finds no models (undecided, so nothing is reported),
// pop-ups count as disabled, and no application window shows no dialog.
#pragma once

#include <set>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kVX9MessagePostCityInit = 0xEA8AE29A;
inline constexpr uint32 kVX9PluginPackProperty = 0x6A871B82;
inline constexpr uint32 kVX9ModelFlagProperty = 0xE83A081D;
inline constexpr uint32 kVX9MissingPacksDialogWindowID = 0x2A5CFB2C;
inline constexpr uint32 kVX9MissingPacksDialogOkButton = 0xAA89FAF5;
inline constexpr uint32 kVX9MissingPacksListBoxID = 0x6A89FB3A;
inline constexpr uint32 kVX9MissingPacksLabelGroup = 0x6A231EAA;
inline constexpr uint32 kVX9MissingPacksLabelInstance = 0x6A89C0D9;
// The dialog's UI script: (type 0, group 0x96A006B0, instance 0xEA89B6C3).
inline constexpr uint32 kVX9MissingPacksScriptGroup = 0x96A006B0;
inline constexpr uint32 kVX9MissingPacksScriptInstance = 0xEA89B6C3;
// The window message that carries a control's command, and the window manager's "end modal" post.
inline constexpr uint32 kVX9WinMessageCommand = 3;
inline constexpr uint32 kVX9WinCommandClicked = 0x287259F6;

// Model availability.
enum : int32 { kVX9ModelsAvailable = 0, kVX9ModelsMissing = 1, kVX9ModelsUndecided = 2 };

struct tVX9MissingPluginServices {
    // Occupants: calls `visit` for every occupant of the whole city that `include` accepts;
    // false when there is no occupant manager or the walk failed.
    bool (*forEachOccupant)(bool (*include)(cIKWUnknown* occupant, void* context),
                            void (*visit)(cIKWUnknown* occupant, void* context), void* context) = nullptr;
    // Properties: the occupant's property as an unsigned 32-bit value; whether it has one.
    bool (*getUint32Property)(cIKWUnknown* occupant, uint32 id, uint32& value) = nullptr;
    bool (*hasProperty)(cIKWUnknown* occupant, uint32 id) = nullptr;
    // The model maker.
    bool (*getOrientationAndState)(cIKWUnknown* occupant, int32& orientation, uint32& state) = nullptr;
    bool (*getAllModelInstanceIDs)(std::vector<uint32>& ids, cIKWUnknown* occupant, int32 zoom,
                                   int32 rotation, uint32 state, bool flag, int32 orientation, uint32& type,
                                   uint32& group) = nullptr;
    // The city view: false while there is none.
    bool (*getViewZoomAndRotation)(int32& zoom, int32& rotation) = nullptr;
    // The application: the pop-up setting.
    bool (*popupModalDialogsEnabled)() = nullptr;
    // The localised label of a pack line, tokens expanded.
    bool (*loadPackLabel)(cIKWString& out) = nullptr;
    // The window side: builds the dialog from its UI script under the
    // application window, fills its list box with `lines`, routes its commands through
    // cVX9MissingPluginPacksDialog::FilterCommand, runs it modally and writes the value that ended the
    // run. False when there is no application window or the script cannot be built.
    bool (*runPacksDialog)(const std::vector<cJNString>& lines, uint32& endValue) = nullptr;
};

// The services in force; all absent until the application fills them.
tVX9MissingPluginServices& VX9MissingPluginServices();

// Picks the occupants that have a pack number and whose models are missing.
class cVX9MissingPluginPackOccupantFilter : public cJNUnknown {
public:
    bool IsOccupantIncluded(cIKWUnknown* occupant);
    // At the filter's zoom and rotation, else at zoom 4 to 0 (the filter's own skipped) with rotation 0.
    int32 AreModelsAvailable(cIKWUnknown* occupant);
    int32 AreModelsAvailableForZoomAndRotation(cIKWUnknown* occupant, int32 zoom, int32 rotation,
                                               int32 orientation, uint32 state, bool flag);

    int32 mZoom = 0;
    int32 mRotation = 0;
};

class cVX9MissingPluginPacksDialog : public cIKWUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;
    virtual ~cVX9MissingPluginPacksDialog() = default;

    // Shows the packs, one line each ("label number", the number as a signed decimal); true when the
    // player closed the dialog with its button.
    bool DoDialog(const std::set<uint32>& packs);
    // The dialog window's message filter: a command of the dialog window is handled (swallowed);
    // `endModal` tells whether it was the button, which ends the modal run with the button's id.
    static bool FilterCommand(uint32 windowId, uint32 kind, uint32 what, uint32 control, bool& endModal);

private:
    uint32 mRefCount = 0;
};

class cVX9MissingPluginDataReporter : public cJNUnknown, public cIKWMessageTarget2 {
public:
    cVX9MissingPluginDataReporter() = default;
    ~cVX9MissingPluginDataReporter() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    // Subscribes to the post-city-init message on message server 2 and makes the filter. Always true.
    bool Init();
    bool Shutdown();
    bool DoMessage(cIKWMessage2* message) override;
    // The scan and report. False without an occupant manager; else the dialog's result when it ran.
    bool DoPostCityInit();

    // The packs found by the last scan.
    const std::set<uint32>& LastPacks() const { return mLastPacks; }

private:
    bool mInitialised = false;
    cVX9MissingPluginPackOccupantFilter* mFilter = nullptr; // held
    std::set<uint32> mLastPacks;
};
