// The class tables of the game's directors: which class ids each director serves. A class whose
// module is not built into this program yet is still registered, under its fixed id, with a
// factory that makes no object and says so on the console; the module later takes the id over in
// the same director with one ReplaceCls call, for example
//     GetKWResManCOMDirector()->ReplaceCls(kKWPersistResourceManagerCLSID, CreateManager);
#pragma once

#include <span>

#include "ground/types.h"

class cJNCOMDllDirector;

struct tGameClassRow {
    uint32 clsid;
    const char* name; // the class the id makes, for messages
};

struct tGameClassTable {
    uint32 directorId;
    const char* director;
    const tGameClassRow* rows;
    uint32 count;

    std::span<const tGameClassRow> Rows() const { return {rows, count}; }
};

// Every director's table, the game's own first. Directors without classes have none here.
std::span<const tGameClassTable> GameClassTables();

// The table of the director with that id; null when that director has no classes.
const tGameClassTable* FindGameClassTable(uint32 directorId);

// Enters every class of the director's table that `director` does not hold yet, each with a
// factory that makes no object and writes one console line per attempt naming the class id. The
// caller registers the classes whose code exists first; they keep their factories.
void AddUnavailableGameClasses(cJNCOMDllDirector& director, uint32 directorId);

// Called after the console line of every failed attempt to make a class of the tables; null (the
// default) for none. For diagnostics and tests.
using tUnavailableClassObserver = void (*)(uint32 directorId, uint32 clsid);
void SetUnavailableClassObserver(tUnavailableClassObserver observer);

// Writes the console line of a failed attempt to make `clsid` in the director and tells the
// observer. Factories that deliberately make no object report through it too.
void ReportUnavailableGameClass(uint32 directorId, const char* director, uint32 clsid, const char* name);
