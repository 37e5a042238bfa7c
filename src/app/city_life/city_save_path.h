// Which file a city is saved to. A city is saved as "City - <name>.vx9" (the name made fit for a
// file name) in its folder: the folder of the file it was last saved to or loaded from; for a city
// never saved, the folder of its region's tile, else the active region's folder, else the player's
// Regions folder. A city keeps its file while its name still leads to it, even when the file is one
// of the numbered names (" (2)") given to a second city of the same name; only a changed name moves
// the city to a new file.
#pragma once

#include "ground/types.h"

class cIKWString;
class cJNString;
class cIVX9RegionalCity;

// The folder (ending in '/') a city is saved in; empty when none can be named.
void VX9CitySaveFolder(const cJNString& previousPath, const cIVX9RegionalCity* regionalCity,
                       const cJNString& regionsFolder, cJNString& folder);

// The path a city of that name and serial number is saved to, given the file it was saved to last
// (empty for a city never saved) and the folder from VX9CitySaveFolder.
void VX9ChooseCitySavePath(const cJNString& folder, const cJNString& cityName, uint32 serialNumber,
                           const cJNString& previousPath, cJNString& out);

// The save path of a city of that name and serial number in the active region's folder, as the
// folder form of VX9CreateSavePathForCity (persist/savegame) makes it there; empty without an active
// region.
void VX9CreateSavePathForCity(const cIKWString& cityName, uint32 serialNumber, cJNString& out);

// The path without a copy number (" (2)") before its extension.
void VX9StripCitySaveCopyNumber(const cJNString& path, cJNString& out);
