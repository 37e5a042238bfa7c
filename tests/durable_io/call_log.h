// The file system calls a program makes, as they reach the C library: while a CallLog lives, every
// open, write, truncation, sync, rename, removal and close of a path under its folder, and every
// folder made there, is recorded in order, with the path it acted on (the path the descriptor has
// at that moment) and the bytes a write put where. Syncs can be made to fail with EIO, as a disk
// that lost a write reports it.
// Calls the C library makes inside itself (stdio's opens, writes and closes) are not reached: a
// file made by them shows up with the first call on it that is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace durable {

enum class Op {
    kCreate,   // an open that made a new file
    kOpen,     // an open of a file that was there (a folder among them)
    kTruncate, // the file's length set (an open with O_TRUNC, or ftruncate)
    kWrite,
    kSync,     // fsync or fdatasync, of a file or a folder
    kRename,   // `path` to `to`
    kUnlink,
    kClose,
    kMakeFolder,
};

struct Call {
    Op op = Op::kOpen;
    std::string path;    // absolute
    std::string to;      // the rename's target
    uint64_t offset = 0; // where a write started; a truncation's length
    std::string data;    // a write's bytes
    uint64_t inode = 0;  // the file's, for the calls on a descriptor and for opens
    bool folder = false; // the call was on a folder
    bool failed = false; // the call reported a failure
};

const char* NameOf(Op op);
std::string Describe(const Call& call);
std::string Describe(const std::vector<Call>& calls);

// Which syncs fail with EIO while a CallLog lives: kFolder, only the sync of the CallLog's folder
// itself (that of a folder made in it), not of those below it.
enum class SyncFault { kNone, kFiles, kFolders, kFolder };

class CallLog {
public:
    // Records the calls on paths under `folder` (absolute). The first `letThrough` syncs that
    // `fault` would refuse are done as usual (a sync that fails after others have worked).
    explicit CallLog(std::string folder, SyncFault fault = SyncFault::kNone, uint64_t letThrough = 0);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // The calls so far.
    std::vector<Call> Calls() const;
    // The syncs refused so far.
    static uint64_t SyncsRefused();
};

} // namespace durable
