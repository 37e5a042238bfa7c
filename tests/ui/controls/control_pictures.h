// Pictures of the standard controls: the starter skin read from the built data folder (the PNG
// image resources of "Skin.dat", decoded into 32-bit buffers and installed in the control manager
// under the ids the controls ask for), a DejaVu font drawing through the glyph-page renderer (which
// hands the software engine's buffers to the buffer renderer at the window's origin), and screens
// compared pixel for pixel with the pictures under tests/data/ui/controls/.
#pragma once

#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "ground/types.h"

class cIKWBuffer;
class cIKWFont;
class cIKWWinCtrlMgr;

namespace ctltest {

struct SkinEntry {
    const char* name;
    uint32 instance; // of the image resource in Skin.dat
    uint32 id;       // of the control manager's bitmap
};
// Every bitmap of the starter skin.
const std::vector<SkinEntry>& SkinEntries();

// Loads every skin bitmap into the control manager; the number loaded.
size_t InstallSkin(cIKWWinCtrlMgr* controls);
// One skin bitmap as a buffer (null when it cannot be read).
cJNAutoRefCount<cIKWBuffer> LoadSkinBitmap(uint32 instance);

// DejaVu Sans at a pixel size, blended, drawing through the glyph-page renderer.
cJNAutoRefCount<cIKWFont> SansFont(uint32 size, uint32 colour = 0xff000000u);

struct Picture {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint32> pixels;
    bool operator==(const Picture&) const = default;
};
Picture PictureOf(cIKWBuffer* buffer);
// "" when the picture is the expected one; else the actual picture is written to the build's test
// folder (<name>.actual.png) and the message says where.
std::string CompareWithExpected(const Picture& actual, const std::string& name);
bool WritePng(const std::string& path, const Picture& picture);

} // namespace ctltest
