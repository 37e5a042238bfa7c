// Debug alerts and the console: messages for the player or developer that do not go through the
// game's own windows. The box an alert shows is the platform's (SDL), reached through a hook it
// installs at start-up, so that the layers below the platform can raise alerts.
#pragma once

#include <string>
#include <string_view>

#include "ground/types.h"

namespace platform {

// The text with every control byte but tab and line end (and every control character U+0080 to
// U+009F) written as the text of its bytes ("\x1b"), so that names and messages from content cannot
// command the terminal that shows them. Every other byte stays as it is.
std::string ConsoleSafeText(std::string_view text);
// A name the console prints (a file's, a folder's, a script's): every control byte, tab and line
// end among them, every control character U+0080 to U+009F and every byte that is not part of a
// well-formed UTF-8 character is written as the text of its bytes ("\x0a"), so that a file named
// with a line end cannot add a line of its own to the console, nor one that is not UTF-8 spoil it.
std::string ConsoleName(std::string_view name);

// Writes the text as one line (a line end is added when it has none) to standard error and, when a
// console log file is set, appends it there too, its control bytes as ConsoleSafeText writes them.
// True when standard error took it. A standard error left non-blocking that has no room waits for it
// a second at most; a line it still does not take is lost, counted, and the next line that goes
// through is preceded by a line telling how many were lost (lines tried while they are being lost
// do not wait). A line with no memory left to make it is lost the same way, never thrown: the
// game says what failed as memory runs out, and the saying must not fail the code that handles it.
// Any thread.
bool WriteConsoleLine(std::string_view text);
// Writes the text (no line end added) to the same places, as ConsoleSafeText writes it. Any thread.
bool WriteConsoleText(std::string_view text);

// Appends console lines to the file at `path` from now on (created when missing); an empty path stops
// that. False when the file cannot be opened; console lines still go to standard error.
bool SetConsoleLogFile(const std::string& path);

// The text as a message box shows it whole: SDL's boxes break lines only at line ends, and a longer
// line ran off both sides of the screen. Lines longer than `width` bytes are broken at their last
// space before it (a longer word stays whole); the text's own line ends are kept.
std::string AlertBoxText(std::string_view text, size_t width = 72);

// Alerts are shown as boxes only while allowed; the game's display code forbids them while the game
// runs full screen.
void SetAlertBoxesAllowed(bool allowed);

// True on the process's main thread.
bool IsMainThread();

// The choices of an alert box, as the alert presenter reports them.
enum class AlertChoice { kNotShown, kContinue, kIgnore, kQuit };
// Shows the alert box and reports the choice. Tests replace it; nullptr restores the standard box.
using AlertPresenter = AlertChoice (*)(const char* text);
void SetAlertPresenter(AlertPresenter presenter);
// The standard box: the platform's desktop side installs its SDL box at start-up
// (platform::InstallDesktopHooks); until then, or given nullptr, an alert is not shown and goes to
// the console only. A presenter a test has put in place stays until the test restores the standard.
void SetStandardAlertBox(AlertPresenter box);

} // namespace platform

namespace MacDebug {

// Formats the message and shows it in a modal alert on the main thread. Returns 0 for Continue and
// 2 for Ignore; Quit ends the process with exit code 0. The box shows at most the first 255 bytes
// of the text; the whole text is always written to the console too. From another thread, while alert boxes are not allowed, without a video driver that can show
// one, or when the box cannot be shown, the alert only goes to the console and the result is 2.
int32 MessageToAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats the message and writes it as one console line. True when it was written; with no memory
// left to format it, it is lost and told as WriteConsoleLine tells it.
bool MessageToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace MacDebug
