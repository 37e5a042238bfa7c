// The report of missing plug-in content in the running game: the reporter of
// persist/savegame/missing_plugin_data_reporter.h, made at start-up, with its service table filled
// from the game's own parts. After each new or loaded city is ready it lists the pack numbers of the
// occupants whose first model cannot be found and shows them in the missing-packs dialog.
//
// The table's answers: every occupant of the city from the occupant manager (QP::spOccupantManager),
// the occupants' own properties, their orientation, state and models as the model maker picks them,
// the city view's zoom and rotation (QP::spViewUtilities), the player's pop-up setting, the pack
// label among the game's texts, and the dialog made from its UI script under the game window
// (QP::spWinVX9AppWin), run modally. Each answers its failure value while what it needs is absent.
//
// Main thread only.
#pragma once

class cVX9MissingPluginDataReporter;

// Fills the service table, makes the reporter and starts it; one reference for the caller.
cVX9MissingPluginDataReporter* VX9StartMissingPluginReport();
// Shuts the reporter down, releases it (null afterwards) and empties the service table; nothing
// without one.
void VX9StopMissingPluginReport(cVX9MissingPluginDataReporter*& reporter);
