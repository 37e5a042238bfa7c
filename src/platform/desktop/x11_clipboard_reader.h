// Reading the X clipboard that another program holds, over an X connection of its own. SDL's own
// read takes a text only in one piece, waits a second for an answer and then, when none came (a
// text long enough to come in pieces, or an owner that does not answer), makes itself the owner of
// an empty clipboard: the other program's text was gone for every program. This read takes a text
// in pieces as well as whole, falls back to Latin-1 for an owner that offers no UTF-8, and when an
// answer does not come it gives up and changes nothing.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The most bytes a read takes (256 MiB, beyond any text the game keeps).
inline constexpr std::size_t kX11ClipboardMostBytes = std::size_t(256) << 20;

enum class X11ClipboardAnswer {
    kText,   // another program's text, as UTF-8, is in `out`
    kNoText, // another program holds the clipboard but gave no text within the limit and the time
    kAskSdl, // no other program holds it (SDL's own read answers without waiting), or X cannot be reached
};

// Reads the clipboard of the X server of $DISPLAY unless its owner is none or `ownWindow` (the
// window through which SDL holds the text this program copied). `out` is changed only for kText.
X11ClipboardAnswer ReadX11Clipboard(std::string& out, std::size_t maxBytes, unsigned long ownWindow);

// The window that holds the clipboard of the X server of $DISPLAY; 0 for none or when X cannot be
// reached.
unsigned long X11ClipboardOwner();

} // namespace platform
