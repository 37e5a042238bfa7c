// The tool command set: lets a script build in the open city the way the player's tools do: lay a
// network between two cells, place a lot, zone and demolish regions of cells, and read or move the
// point the city camera looks at. Every command fails with status 2 while no city is open.
//
// City cells are 16 world units wide; cell (x, z) covers the world square from (16x, 16z) to
// (16x + 16, 16z + 16).
#pragma once

#include "framework/commands/kw_command_set_base.h"

class cKWCommandArguments;

inline constexpr uint32 kKWToolCommandPlaceNetwork = 0xCBADE58E;
inline constexpr uint32 kKWToolCommandPlaceNetworkIntersection = 0x2BADF573;
inline constexpr uint32 kKWToolCommandPlaceLot = 0x2BB48D26;
inline constexpr uint32 kKWToolCommandPlaceZone = 0xEBB48D31;
inline constexpr uint32 kKWToolCommandDemolish = 0x2BB48D41;
inline constexpr uint32 kKWToolCommandGetViewTarget = 0x0BB9853C;
inline constexpr uint32 kKWToolCommandSetViewTarget = 0x8BB756A4;

class cKWToolCommandSystemSupport : public cKWCommandSystemSupport {
public:
    // The network manager's types, 0 to 12; the named ones are 0 to 8.
    static constexpr int32 kNetworkTypeCount = 13;

    static const cKWCommandSetEntry kCommands[];
    static const uint32 kCommandCount;

    cKWToolCommandSystemSupport();

    bool DoMessage(cIKWMessage2* message) override;
    bool Init() override;
    bool Shutdown() override;

    // Drags the cursor with the left button held from the centre of cell (x1, z1) to the centre of
    // cell (x2, z2) in the city view, through the window commands. False, with nothing done, when
    // the command server, the terrain or the camera is missing.
    bool ImplementGUIDragOperation(int32 x1, int32 z1, int32 x2, int32 z2);

    // The network type of a name ("Road", "Street" …, case ignored); -1 for another text.
    static int32 NetworkTypeFromName(const cJNString& name);

private:
    void DoCommand(uint32 id, cKWCommandArguments& args);
    void PlaceNetwork(cKWCommandArguments& args);
    void PlaceLot(cKWCommandArguments& args);
    void PlaceZoneOrDemolish(uint32 id, cKWCommandArguments& args);
    void GetViewTarget(cKWCommandArguments& args);
    void SetViewTarget(cKWCommandArguments& args);
};
