#include "util/io/vx9_directories.h"

#include <string>

#include "os/folders.h"
#include "util/text/jn_string.h"

namespace {

void SetText(cIKWString& out, const std::string& text) {
    out.FromChar(text.c_str(), static_cast<uint32>(text.size()));
}

} // namespace

void VX9GetUserDataDirectory(cIKWString& out, bool create) {
    SetText(out, platform::UserDataDirectory(create));
}

void VX9GetDesktopDirectory(cIKWString& out) {
    SetText(out, platform::DesktopDirectory());
}
