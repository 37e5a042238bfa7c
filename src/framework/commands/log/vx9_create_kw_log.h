// Log files made on request (the "CreateKWLog" command, the start-up log switch): a file in the
// user data folder attached to the log service as a back end whose group thresholds come from a
// one-line specification.
//
// A group text is at most 16 comma-separated entries, each optionally a decimal threshold
// followed by a group name, the name optionally between double quotes: "name" shows every level of
// the group, "3 name" levels below 3, "all" (any case, with or without a number) sets every group
// and forgets the entries before it. Groups the text does not name write nothing.
#pragma once

#include "ground/types.h"

class cJNString;

namespace nKWLog {
class cIOutputBackEnd;
}

// The most entries of a group specification; later ones are ignored.
inline constexpr uint32 kVX9MaxKWLogGroupEntries = 16;

// Opens `path` (confined to the user data folder, see VX9GetUserDataFilePath) and attaches it to
// the log service with the thresholds of `groups`. Without `append` the file is replaced (only a
// regular file: anything else of that name, a link among them, is refused and left alone); with
// `buffered` lines are gathered and written in blocks instead of flushed one by one. The back end
// is named after the group text; when another back end already has that name, the first free
// of "<groups> #2", "<groups> #3" … is used, so that the new log still writes. Logs made here
// earlier that write the same file are closed once the new one has opened it, and the new one
// takes their place: all of them when the file is replaced, those of the same group text when it
// is appended to. False, with nothing attached, when there is no log service, the path is refused
// or the file cannot be opened; the earlier logs are then left as they were, but for those of a
// file that was to be replaced and is gone.
bool VX9CreateKWLog(const cJNString& path, const cJNString& groups, bool buffered, bool append);

// Sets the back end's thresholds from a group specification: first the default threshold 0 (no
// group writes), then each entry in order.
void VX9ApplyKWLogGroupSpecification(nKWLog::cIOutputBackEnd& backEnd, const cJNString& groups);
