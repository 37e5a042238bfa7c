// The records that the tree view and grid interpreters keep on their windows (as window parameters
// holding an object) so that the writer can write the tree's images and nodes and the grid's cells,
// columns and rows back as the script gave them. Each lives as long as the window's parameter.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>

#include "ground/auto_ref_count.h"
#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

class cIKWWin;

inline constexpr uint32 kIKWScriptNameTableIID = 0x46c207a4;
inline constexpr uint32 kIKWScriptGridTableIID = 0x287a7135;

// Names and numbers: name to number, number to name, name to resource key (group, instance).
// A table uses whichever of the three its parameter is for. A table of image names also holds the
// image each number was given, to tell later whether the control still holds that very image under
// the number: held, no other image can come to live at its address while the table stands.
class cKWScriptNameTable : public cJNUnknown {
public:
    bool QueryInterface(uint32 iid, void** out) override;
    std::map<std::string, uint32> byName;
    std::map<int32, std::string> byNumber;
    std::map<std::string, std::pair<uint32, uint32>> keys;
    std::map<int32, cJNAutoRefCount<cIKWUnknown>> images;
};

// A grid's recorded cells (by row, then column) or its column or row records (three numbers each).
class cKWScriptGridTable : public cJNUnknown {
public:
    struct tCell {
        uint32 group = 0, instance = 0, flags = 0;
        cJNString text;
        uint32 font = 0;
        uint32 format[5] = {};
    };
    bool QueryInterface(uint32 iid, void** out) override;
    std::map<int32, std::map<int32, tCell>> cells;
    std::map<int32, std::array<int32, 3>> lines;
};

namespace nKWScriptTables {

// Stores the table as the window's parameter `id` (the parameter holds a reference).
void Store(cIKWWin* window, uint32 id, cJNUnknown* table);
// The table of the parameter with a reference for the caller; null when there is none.
cKWScriptNameTable* GetNameTable(cIKWWin* window, uint32 id);
cKWScriptGridTable* GetGridTable(cIKWWin* window, uint32 id);

} // namespace nKWScriptTables
