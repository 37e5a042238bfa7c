// The game's answers to the advice script functions that need only what the game already has: the
// simulation date, the statistics history and the difficulty of the open city, its terrain and the
// city view's camera, and the position and groups of an occupant. Everything else (the advisor
// system and its context advice, ordinances, civic buildings, the city view window's messages and
// dialogs) keeps the host's "absent" answers until its subsystem installs a host of its own that
// covers these too. The application installs it in its
// init and removes it when it shuts down.
#pragma once

#include "script/advice/advice_script_host.h"

class cVX9AdviceGameHost final : public cIVX9AdviceScriptHost {
public:
    // Each answers from the open city (QP::spSimulator, spHistoryWarehouse, spCity); false without it.
    bool GetToday(uint32& dayNumber) override;
    bool GetHistoryPoint(uint32 record, uint32 day, double& value) override;
    bool GetHistoryTrend(uint32 record, uint32 startDay, uint32 endDay, double& slope) override;
    bool GetHistoryCount(uint32 record, uint32 startDay, uint32 endDay, uint32& count) override;
    bool GetDifficultyLevel(int32& level) override;
    // The open city's terrain (QP::spTerrain) and the city view's camera control; false without them.
    bool GetCellWidth(float& width) override;
    bool GetAltitude(float x, float z, float& altitude) override;
    bool SetViewTargetPosition(float x, float y, float z) override;
    // True when the camera is at that zoom afterwards (also when it was already).
    bool SetZoom(int32 level) override;
    // False when the object is no occupant.
    bool GetOccupantPosition(cIKWUnknown* object, float& x, float& y, float& z) override;
    bool IsOccupantGroup(cIKWUnknown* object, uint32 group, bool& inGroup) override;

    // Installs this host; Remove takes it out again when it is still the installed one.
    void Install();
    void Remove();
};
