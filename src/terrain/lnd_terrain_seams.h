// What the terrain asks of the parts of the game that sit above it and are reached through small
// seams installed by those parts: the dialogs of the terrain (the change-terrain dialog and the three
// dialogs of edge reconciliation) with the preferences they edit, the brush sounds, and the falloff
// textures of the brushes.
//
// Each seam is installed (not owned) by the subsystem that serves it and removed (null) before it
// goes; main thread only. While a seam is absent the terrain gets the failure answer that its own
// code expects: pop-up dialogs are allowed only as the application says, a dialog that cannot be
// shown answers "no" (the no-mismatch notice answers "shown"), no sound is posted, and a falloff
// texture cannot be loaded (its brush component is then left out).
#pragma once

#include <vector>

#include "ground/types.h"

class cILNDTerrainDialogs {
public:
    virtual ~cILNDTerrainDialogs() = default;
    // Whether modal pop-up dialogs may be shown now.
    virtual bool PopupsEnabled() = 0;
    // The player's choice whether edge reconciliation runs when a city opens.
    virtual bool GetReconcileEdgesAtStart() = 0;
    virtual void SetReconcileEdgesAtStart(bool on) = 0;
    // Whether another modal window is up (the reconciliation waits for it to close).
    virtual bool IsModalWindowUp() = 0;
    // "The edges match": true when it was shown.
    virtual bool InformNoMismatch() = 0;
    // "The edges differ, match them?": true to match. `dontAskAgain` is the check box.
    virtual bool AskMismatch(bool& dontAskAgain) = 0;
    // "These cells will change, go ahead?": true to go ahead.
    virtual bool AskDamage() = 0;
    // The change-terrain dialog: true when the player chose OK; `type` then holds the choice.
    virtual bool ChangeTerrainType(int32& type) = 0;
};

void LNDSetTerrainDialogs(cILNDTerrainDialogs* dialogs);
cILNDTerrainDialogs* LNDGetTerrainDialogs();

// The sound system's event queue, as the brushes post to it.
class cILNDSoundEvents {
public:
    virtual ~cILNDSoundEvents() = default;
    virtual void PostEvent(uint32 event, uint32 data1, uint32 data2, uint32 data3, uint32 data4) = 0;
};

void LNDSetSoundEvents(cILNDSoundEvents* sound);
cILNDSoundEvents* LNDGetSoundEvents();

// A brush's falloff texture: one byte per texel, `width` bytes per row.
struct tLNDFalloffTexture {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> texels;
};

// The texture resources the brushes' falloff textures are: (kLNDTextureType, kLNDTextureGroup,
// instance).
inline constexpr uint32 kLNDTextureType = 0x7AB50E44;
inline constexpr uint32 kLNDTextureGroup = 0x891B0E1A;

// Loads the falloff texture of an instance.
class cILNDFalloffTextures {
public:
    virtual ~cILNDFalloffTextures() = default;
    // False when the texture cannot be loaded or is not one byte per texel.
    virtual bool Load(uint32 instance, tLNDFalloffTexture& out) = 0;
};

void LNDSetFalloffTextures(cILNDFalloffTextures* textures);
cILNDFalloffTextures* LNDGetFalloffTextures();
