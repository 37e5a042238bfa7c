#include "framework/commands/log/vx9_create_kw_log.h"

#include <algorithm>

#include "framework/commands/log/kw_log_back_ends.h"
#include "framework/commands/log/kw_log_file_stream.h"
#include "framework/commands/user_data_path.h"
#include "framework/core/kw_framework_interface.h"
#include "ground/auto_ref_count.h"
#include "os/file_status.h"
#include "util/io/jn_file.h"
#include "util/io/jn_path_utils.h"
#include "util/text/jn_delimited_text.h"
#include "util/text/jn_string.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The back end of a log made here; it knows the file it writes and its group specification.
class cFileLogBackEnd : public nKWLog::cDefaultOutputBackEnd {
public:
    cFileLogBackEnd(const char* name, nKWLog::cFileStream* stream, const cJNString& groups)
        : cDefaultOutputBackEnd(name, stream, false), mpFile(stream), mGroups(groups) {}
    const nKWLog::cFileStream& File() const { return *mpFile; }
    const cJNString& Groups() const { return mGroups; }

private:
    nKWLog::cFileStream* mpFile; // held through the back end's stream reference
    cJNString mGroups;
};

// Lets go of the logs made here that write the file `entry` described (the entry itself, taken
// before the new log opened it: a link there is not followed) and that a new log of it takes the
// place of: every one when the file was replaced (they would write on into the old, deleted file),
// else those of the same groups (every line would go into the file twice).
void RemoveLogsOfFile(nKWLog::cIService& service, const platform::cFileStatus& entry, const cJNString& groups,
                      bool append) {
    for (const cJNString& name : service.OutputBackEndList()) {
        cJNAutoRefCount<nKWLog::cIOutputBackEnd> backEnd;
        if (!service.GetOutputBackEnd(name.ToChar(), backEnd.AsPPTypeParam()))
            continue;
        const auto* log = dynamic_cast<const cFileLogBackEnd*>(backEnd.get());
        if (log != nullptr && (!append || log->Groups() == groups) &&
            log->File().WritesFile(entry.device, entry.inode)) {
            backEnd = nullptr;
            // The log closes here and writes what it still held.
            service.RemoveOutputBackEnd(name.ToChar());
        }
    }
}

// A name for the back end that no attached back end has yet.
cJNString FreeBackEndName(nKWLog::cIService& service, const cJNString& groups) {
    const nKWLog::tNameSet taken = service.OutputBackEndList();
    if (taken.count(groups) == 0)
        return groups;
    for (uint32 n = 2;; ++n) {
        cJNString name;
        name.Sprintf("%s #%u", groups.ToChar(), n);
        if (taken.count(name) == 0)
            return name;
    }
}

} // namespace

void VX9ApplyKWLogGroupSpecification(nKWLog::cIOutputBackEnd& backEnd, const cJNString& groups) {
    backEnd.SetOutputLevel(nullptr, 0);
    cJNString entries[kVX9MaxKWLogGroupEntries];
    uint32 count = kVX9MaxKWLogGroupEntries;
    JNParseDelimitedText(groups.ToChar(), groups.Strlen(), ',', entries, count);
    for (uint32 i = 0; i < count; ++i) {
        cJNString& entry = entries[i];
        entry.Trim();
        if (entry.empty())
            continue;
        int32 threshold = nKWLog::kAllLevels;
        if (IsDigit(entry[0])) {
            // The leading number, saturated instead of overflowing.
            int64 value = 0;
            uint32 digits = 0;
            while (digits < entry.Strlen() && IsDigit(entry[digits])) {
                value = std::min<int64>(value * 10 + (entry[digits] - '0'), nKWLog::kAllLevels);
                ++digits;
            }
            threshold = static_cast<int32>(value);
            entry.Erase(0, digits);
            entry.Trim();
        }
        if (entry.Strlen() > 2 && entry[0] == '"' && entry[entry.Strlen() - 1] == '"') {
            entry.Erase(entry.Strlen() - 1, 1);
            entry.Erase(0, 1);
        }
        if (entry.empty())
            continue;
        if (JNStricmpAImp(entry.ToChar(), "all") == 0)
            backEnd.SetOutputLevel(nullptr, threshold);
        else
            backEnd.SetOutputLevel(entry.ToChar(), threshold);
    }
}

bool VX9CreateKWLog(const cJNString& path, const cJNString& groups, bool buffered, bool append) {
    cIKWFrameWork* fw = JNGetFramework();
    cJNAutoRefCount<nKWLog::cIService> service;
    if (fw == nullptr ||
        !fw->GetSystemService(nKWLog::kServiceID, nKWLog::kIServiceIID, service.AsPPVoidParam()))
        return false;

    cJNString fullPath;
    std::string systemPath;
    if (!VX9GetUserDataFilePath(path, fullPath) || !JNPathToSystem(fullPath, systemPath))
        return false;
    // The file as it is before the new log opens it. The logs that append to it are let go only once
    // the new log has its file, so that a log that cannot be made leaves them writing.
    platform::cFileStatus entry;
    const bool existed = platform::StatusOfLink(systemPath.c_str(), entry);
    // Only a file is a log: a named pipe, a link, a folder or a device of that name is the player's
    // and stays as it is, whether the log would append to it or replace it.
    if (existed && !entry.IsRegular())
        return false;

    // The old file goes away, so the new log is a fresh file even when something else still writes
    // to the old one.
    if (!append)
        cJNFile::Remove(fullPath);
    cJNAutoRefCount<nKWLog::cFileStream> stream(new nKWLog::cFileStream(systemPath, !buffered, append));
    const bool opened = !stream->GetError();
    // A replaced file is gone even when the new one did not open: its logs would write into nothing.
    if (existed && (opened || !append))
        RemoveLogsOfFile(*service, entry, groups, append);
    if (!opened)
        return false;
    const cJNString name = FreeBackEndName(*service, groups);

    cJNAutoRefCount<cFileLogBackEnd> backEnd(new cFileLogBackEnd(name.ToChar(), stream, groups));
    // A buffered log leaves flushing to its stream: blocks go out when the buffer fills and when the
    // log is closed.
    backEnd->SetFlushInterval(buffered ? 0 : 1);
    if (!service->AddOutputBackEnd(name.ToChar(), backEnd))
        return false;
    VX9ApplyKWLogGroupSpecification(*backEnd, groups);
    return true;
}
