// The desktop's clipboard (text only), for the game's clipboard 0. Without a video subsystem, or on
// a display-less video driver (dummy, offscreen), there is no desktop clipboard: every call then
// reports "not available" (false, nothing read or written).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

bool DesktopClipboardAvailable();
// True when the desktop clipboard holds text (false when it is not available).
bool DesktopClipboardHasText();
// Puts UTF-8 text on the desktop clipboard; false when not available or refused. Text with an
// embedded NUL is refused: the desktop would keep only its first part. On X11 a text longer than the
// X server takes in one request (16 MiB on a server of today) is refused too.
bool SetDesktopClipboardText(const std::string& text);
// Reads the desktop's text into `out`. False, with `out` untouched, when not available, when it
// holds no text, or when the text is longer than `maxBytes`. On X11 another program's text is read
// over a connection of its own (x11_clipboard_reader.h), so that an owner slow to answer, or a text
// that comes in pieces, leaves that program's clipboard as it was.
bool GetDesktopClipboardText(std::string& out, std::size_t maxBytes);

// What a read of the desktop's text found.
enum class DesktopClipboardRead {
    kText,        // the text is in `out`
    kNoText,      // the desktop clipboard is there and holds no text that can be taken: another
                  // program copied something else, it was emptied, or its text is longer than
                  // `maxBytes` (or its owner gave none in time)
    kUnavailable, // there is no desktop clipboard
};
// GetDesktopClipboardText, telling a clipboard with no text from no clipboard at all. `out` is
// changed only for kText.
DesktopClipboardRead ReadDesktopClipboardText(std::string& out, std::size_t maxBytes);

} // namespace platform
