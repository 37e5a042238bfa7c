// What a power cut may leave of a folder a writer worked in. From the calls the writer made (a
// CallLog's) and the folder's files before them, the states the disk could hold after a cut at any
// point: bytes written but not synced may be lost, in whole or in part, and a rename or a removal
// whose folder was not synced after it may be undone, and so may a folder made, with all it holds.
// A sync of a file keeps its bytes; a sync of a folder keeps the names in it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "durable_io/call_log.h"

namespace durable {

// The files of a folder (its subfolders' too), by absolute path.
using Files = std::map<std::string, std::string>;

// The files under `folder` as they are now (links and other kinds are left out).
Files FilesUnder(const std::string& folder);

struct CutState {
    size_t after = 0;  // the number of calls made before the cut (all of them: after the writer
                       // reported how it went)
    std::string how;   // which of the unsynced changes were lost
    Files files;
};

// Every distinct state a cut could leave, from `before` and the `calls` made since. Each cut point
// gives the state where nothing unsynced was lost, the one where all of it was, the two mixes of
// names kept with bytes lost and the other way round, and one where each file's unsynced changes
// reached the disk up to the middle of their span (on the edge of a 512-byte sector: a disk writes
// a sector whole or not at all), its new length with them. The states of a cut after the last call
// are all given, also those that an earlier cut could leave.
std::vector<CutState> CutStates(const Files& before, const std::vector<Call>& calls);

// Empties `folder` and writes `files` there, folders made as needed.
void Materialise(const std::string& folder, const Files& files);

// The rules of a writer that replaces or makes `target`, checked against its calls: every rename
// onto the target comes after a sync of the renamed file, which no write follows; the target's
// folder is synced after the last rename onto it, or after the target was made; the old file is
// never truncated or written in place. The faults found, one a line (no call that names the target
// is one); empty when there are none.
std::string OrderFaults(const std::vector<Call>& calls, const std::string& target);

// What a reader made of a state: the writer's old content, its new content, a refusal with an
// error, or something else (a damaged file taken for a good one).
enum class Loaded { kOld, kNew, kRefused, kDamaged };
const char* NameOf(Loaded loaded);

// Writes each cut state into `folder` and reads it with `read`; every state must read as the old
// or the new content, and those of a cut after the writer returned (having reported success) as
// the new. The states that do not, one a line with the calls before the cut that made
// them; empty when all do. The folder is left as the calls left it.
std::string CutFaults(const std::string& folder, const Files& before, const std::vector<Call>& calls,
                      const std::function<Loaded()>& read);

// The file at `path` in a state, if there is one.
std::optional<std::string> FileIn(const Files& files, const std::string& path);

} // namespace durable
