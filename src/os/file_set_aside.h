// Keeping a player's file that the program cannot read. Before such a file would be replaced (the
// preferences written anew, say), it is renamed aside within its folder, "<name>.unreadable" (then
// "<name>.unreadable-2", "-3" ... so that an earlier kept file is never replaced), and a console line
// says where it went, so that the player can still recover it by hand.
#pragma once

#include <string>

namespace platform {

// Renames the file (or whatever entry is at `path`) aside as above and writes the console line,
// naming `what` (e.g. "preferences file") and `why`. True with the new path in `keptAs` when it was
// moved or when nothing is at `path` any more (then `keptAs` is empty); false, with a console line,
// when it could not be moved: the caller must not replace it then.
bool SetFileAside(const std::string& path, const std::string& what, const std::string& why,
                  std::string& keptAs);

} // namespace platform
