#include "framework/commands/kw_window_command_set.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/commands/command_set_services.h"
#include "framework/commands/kw_command_arguments.h"
#include "framework/commands/kw_command_server.h"
#include "framework/commands/kw_command_set_log.h"
#include "framework/messages/kw_message.h"
#include "ground/types.h"
#include "os/clock.h"
#include "os/game_shell_calls.h"
#include "util/data/kw_variant.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

const cKWCommandSetEntry cKWWinCommandSystemSupport::kCommands[] = {
    {kKWWinCommandMoveCursorToPosition, "KWWinMoveCursorToPosition"},
    {kKWWinCommandMoveCursorToWindow, "KWWinMoveCursorToWindow"},
    {kKWWinCommandIsWindowPresent, "KWWinIsWindowPresent"},
    {kKWWinCommandWaitForWindow, "KWWinWaitForWindow"},
    {kKWWinCommandCreateWindow, "KWWinCreateWindow"},
    {kKWWinCommandMoveWindow, "KWWinMoveWindow"},
    {kKWWinCommandShowWindow, "KWWinShowWindow"},
    {kKWWinCommandDestroyWindow, "KWWinDestroyWindow"},
    {kKWWinCommandEnableUserInput, "KWWinEnableUserInput"},
    {kKWWinCommandGenerateInputEvent, "KWWinGenerateInputEvent"},
    {kKWWinCommandClickButton, "KWWinClickButton"},
    {kKWWinCommandSetWindowText, "KWWinSetWindowText"},
    {kKWWinCommandSelectListboxItem, "KWWinSelectListboxItem"},
    {kKWWinCommandMessageBox, "KWWinMessageBox"},
};
const uint32 cKWWinCommandSystemSupport::kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

namespace {

// Events of the synthesised messages.
constexpr uint32 kMouseLeftDown = 7;
constexpr uint32 kMouseLeftUp = 10;
constexpr uint32 kMouseMoved = 13;
constexpr uint32 kMouseWheel = 14;
constexpr uint32 kKeyChar = 4;
constexpr uint32 kKeyDown = 5;
constexpr uint32 kKeyUp = 6;

// The largest key code of the virtual-key set.
constexpr int32 kMaxKeyCode = 255;

const cKWCommandSetServices& Services() {
    return KWGetCommandSetServices();
}

void Pause(uint32 ms) {
    if (Services().sleep)
        Services().sleep(ms);
    else
        MacTools::Sleep(ms);
}

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool DecodeUTF8(const std::string& text, std::vector<char32_t>& out) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        uint32 n = 0;
        char32_t c = 0;
        if (b0 < 0x80) {
            c = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            n = 1;
            c = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            n = 2;
            c = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            n = 3;
            c = b0 & 0x07;
        } else {
            return false;
        }
        if (i + n >= text.size())
            return false;
        for (uint32 k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3F);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        out.push_back(c);
        i += n + 1;
    }
    return true;
}

// A decimal number of the text (digits only), 0 when it does not fit.
int32 ParseDecimal(const char* begin, const char* end) {
    int32 value = 0;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() ? value : 0;
}

// Truncation toward zero that saturates at the ends of the range: near them a step rounds to a
// single-precision value just outside it.
int32 TruncToInt32(float v) {
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32>(v);
}

bool BeginsWithNoCase(const cJNString& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.Strlen() >= n &&
           text.Left(static_cast<uint32>(n)).IsEqual(prefix, static_cast<uint32>(n), false);
}

} // namespace

cKWWinCommandSystemSupport::cKWWinCommandSystemSupport() : mCursorTimer(cJNTimer::kMilliseconds) {
    AddCommandSubscriptions(kCommands, kCommandCount);
}

cKWWinCommandSystemSupport::~cKWWinCommandSystemSupport() = default;

bool cKWWinCommandSystemSupport::Init() {
    return InitCommandTable(kCommands, kCommandCount);
}

bool cKWWinCommandSystemSupport::Shutdown() {
    return ShutdownCommandTable(kCommands, kCommandCount);
}

bool cKWWinCommandSystemSupport::DoMessage(cIKWMessage2* message) {
    cIKWCommandParameterSet* input = nullptr;
    cIKWCommandParameterSet* output = nullptr;
    if (!GetCommandParameterSets(message, input, output))
        return true;
    const uint32 id = message->GetType();
    cKWCommandArguments args(*input, *output, CommandName(kCommands, kCommandCount, id));
    DoCommand(id, args);
    return true;
}

cIKWCommandWindow* cKWWinCommandSystemSupport::GetWindow(cIKWCommandParameterSet& arguments) {
    cKWCommandArguments args(arguments, arguments, "");
    uint32 id = 0, parentId = 0;
    if (!args.CheckedBits32(0, id) || !args.CheckedBits32(1, parentId))
        return nullptr; // a number past 32 bits names no window
    return GetWindow(id, parentId);
}

cIKWCommandWindow* cKWWinCommandSystemSupport::GetWindow(uint32 id, uint32 parentId) {
    cIKWCommandWindowManager* wm = Services().windowManager;
    cIKWCommandWindow* root = wm ? wm->GetMainWindow() : nullptr;
    if (!root)
        return nullptr;
    if (parentId != 0)
        root = root->GetChildWindowFromIDRecursive(parentId);
    return root ? root->GetChildWindowFromIDRecursive(id) : nullptr;
}

namespace {

// The window id (argument 0) and the parent id (argument 1, 0 when absent) of a command. Windows
// that were given no id carry 0, so an id that is missing or not a number, read as 0, would pick
// one of them: it names no window, and the command fails with status 2.
bool ReadWindowIds(cKWCommandArguments& args, uint32& id, uint32& parentId) {
    parentId = 0;
    if (!args.ReadBits32(0, id)) {
        args.Fail("argument 0 must be the window id");
        return false;
    }
    if (args.Has(1) && !args.ReadBits32(1, parentId)) {
        args.Fail("argument 1 must be the parent window id");
        return false;
    }
    return true;
}

// Looks the window up for a command; on failure sets status 2 with the reason.
cIKWCommandWindow* FindWindowForCommand(cKWWinCommandSystemSupport& set, cKWCommandArguments& args) {
    cIKWCommandWindowManager* wm = Services().windowManager;
    if (!wm) {
        args.Fail("no window manager");
        return nullptr;
    }
    if (!wm->GetMainWindow()) {
        args.Fail("no main window");
        return nullptr;
    }
    uint32 id = 0;
    uint32 parentId = 0;
    if (!ReadWindowIds(args, id, parentId))
        return nullptr;
    cIKWCommandWindow* window = set.GetWindow(id, parentId);
    if (!window)
        args.Fail("window 0x%08x (parent 0x%08x) not found", id, parentId);
    return window;
}

// Arguments `first` and `first` + 1 as a signed pair (coordinates, an item and a grid column); a
// missing one reads as 0. A number that no int32 holds fails the command: cut to its low 32 bits
// it would name another point or item.
bool ReadPair(cKWCommandArguments& args, uint32 first, int32& a, int32& b) {
    if (!args.CheckedSint32(first, a) || !args.CheckedSint32(first + 1, b)) {
        args.Fail("arguments %u and %u must be signed 32-bit numbers", first, first + 1);
        return false;
    }
    return true;
}

// The punctuation keys: the character each types without Shift and with it, and its key code.
struct tPunctuationKey {
    char plain;
    char shifted;
    int32 code;
};
constexpr tPunctuationKey kPunctuationKeys[] = {
    {'`', '~', 192}, {'-', '_', 189}, {'=', '+', 187},  {'[', '{', 219}, {']', '}', 221}, {'\\', '|', 220},
    {';', ':', 186}, {'\'', '"', 222}, {',', '<', 188}, {'.', '>', 190}, {'/', '?', 191}};

// The character a punctuation or numeric-pad key types (as their names are read, below), 0 for
// any other key.
int32 CharacterOfSymbolKey(int32 code, bool shift) {
    for (const tPunctuationKey& key : kPunctuationKeys)
        if (key.code == code)
            return shift ? key.shifted : key.plain;
    if (code >= 96 && code <= 105)
        return '0' + (code - 96);
    switch (code) {
    case 106: return '*';
    case 107: return '+';
    case 109: return '-';
    case 110: return '.';
    case 111: return '/';
    default: return 0;
    }
}

} // namespace

void cKWWinCommandSystemSupport::DoCommand(uint32 id, cKWCommandArguments& args) {
    switch (id) {
    case kKWWinCommandMoveCursorToPosition: {
        int32 x = 0, y = 0;
        if (ReadPair(args, 0, x, y))
            MoveCursorToPosition(x, y, args.Float32(2), args.Bool(3), args.Output());
        break;
    }
    case kKWWinCommandMoveCursorToWindow: {
        args.SetStatus(kKWCommandStatusFailed);
        cIKWCommandWindow* window = FindWindowForCommand(*this, args);
        if (!window)
            break;
        int32 x = window->GetW() / 2;
        int32 y = window->GetH() / 2;
        window->WindowToScreenCoordinates(x, y);
        args.SetStatus(kKWCommandStatusDone);
        MoveCursorToPosition(x, y, args.Float32(2), args.Bool(3), args.Output());
        // A move without waiting that has not arrived still counts as done here; only a move that
        // could not be made at all reports a failure.
        if (cIKWVariant* status = args.Output().GetParameter(kKWCommandStatusParameterID);
            status && status->GetValSint32() == kKWCommandStatusNotYet)
            args.SetStatus(kKWCommandStatusDone);
        break;
    }
    case kKWWinCommandIsWindowPresent: {
        uint32 window = 0;
        uint32 parent = 0;
        if (ReadWindowIds(args, window, parent))
            args.SetStatus(GetWindow(window, parent) ? kKWCommandStatusDone : kKWCommandStatusFailed);
        break;
    }
    case kKWWinCommandWaitForWindow:
        WaitForWindow(args);
        break;
    case kKWWinCommandCreateWindow:
        CreateWindow(args);
        break;
    case kKWWinCommandMoveWindow:
        args.SetStatus(kKWCommandStatusFailed);
        if (cIKWCommandWindow* window = FindWindowForCommand(*this, args)) {
            int32 x = 0, y = 0;
            if (!ReadPair(args, 2, x, y))
                break;
            window->KWWinMoveTo(x, y);
            args.SetStatus(kKWCommandStatusDone);
        }
        break;
    case kKWWinCommandShowWindow:
        args.SetStatus(kKWCommandStatusFailed);
        if (cIKWCommandWindow* window = FindWindowForCommand(*this, args)) {
            if (args.Bool(2))
                window->ShowWindow();
            else
                window->HideWindow();
            args.SetStatus(kKWCommandStatusDone);
        }
        break;
    case kKWWinCommandDestroyWindow:
        args.SetStatus(kKWCommandStatusFailed);
        if (cIKWCommandWindow* window = FindWindowForCommand(*this, args)) {
            Services().windowManager->DestroyWindow(window);
            args.SetStatus(kKWCommandStatusDone);
        }
        break;
    case kKWWinCommandEnableUserInput: {
        const bool keyboard = args.Is(1, "keyboard") || args.Is(2, "keyboard");
        const bool cursor =
            args.Is(1, "cursor") || args.Is(2, "cursor") || args.Is(1, "mouse") || args.Is(2, "mouse");
        EnableUserInput(args.Bool(0), keyboard, cursor);
        break;
    }
    case kKWWinCommandGenerateInputEvent:
        GenerateInputEventCommand(args);
        break;
    case kKWWinCommandClickButton: {
        args.SetStatus(kKWCommandStatusFailed);
        cIKWCommandWindow* window = FindWindowForCommand(*this, args);
        if (!window)
            break;
        if (!window->IsButton()) {
            args.Fail("window 0x%08x is not a button", args.Uint32(0));
            break;
        }
        const auto x = static_cast<uintptr_t>(static_cast<intptr_t>(window->GetW() / 2));
        const auto y = static_cast<uintptr_t>(static_cast<intptr_t>(window->GetH() / 2));
        Services().windowManager->PostMessageToTarget(window, cKWMessage{kMouseLeftDown, x, y, 0});
        Services().windowManager->PostMessageToTarget(window, cKWMessage{kMouseLeftUp, x, y, 0});
        args.SetStatus(kKWCommandStatusDone);
        break;
    }
    case kKWWinCommandSetWindowText:
        args.SetStatus(kKWCommandStatusFailed);
        if (cIKWCommandWindow* window = FindWindowForCommand(*this, args)) {
            window->SetCaption(args.String(2));
            args.SetStatus(kKWCommandStatusDone);
        }
        break;
    case kKWWinCommandSelectListboxItem: {
        args.SetStatus(kKWCommandStatusFailed);
        cIKWCommandWindow* window = FindWindowForCommand(*this, args);
        if (!window)
            break;
        // A list box takes the item alone; a grid the item and the column after it.
        int32 item = 0, column = 0;
        if (!window->IsListBox() && window->IsGrid()) {
            if (!ReadPair(args, 2, item, column))
                break;
        } else if (!args.CheckedSint32(2, item)) {
            args.Fail("argument 2 must be a signed 32-bit item number");
            break;
        }
        if (window->IsListBox()) {
            window->SetListBoxSelection(item, true);
        } else if (window->IsGrid()) {
            window->SetGridSelection(column, item);
        } else {
            args.Fail("window 0x%08x is neither a list box nor a grid", args.Uint32(0));
            break;
        }
        args.SetStatus(kKWCommandStatusDone);
        break;
    }
    case kKWWinCommandMessageBox: {
        cIKWCommandWindowManager* wm = Services().windowManager;
        if (!wm) {
            args.Fail("no window manager");
            break;
        }
        uint32 style = 0;
        if (!args.CheckedUint32(2, style)) {
            args.Fail("argument 2 must be the box's style, an unsigned 32-bit number");
            break;
        }
        wm->KWMsgBox(args.String(0), args.String(1), style, args.Bool(3), 0);
        break;
    }
    default:
        break;
    }
}

void cKWWinCommandSystemSupport::WaitForWindow(cKWCommandArguments& args) {
    if (!Services().windowManager) {
        args.Fail("no window manager");
        return;
    }
    uint32 id = 0;
    uint32 parentId = 0;
    if (!ReadWindowIds(args, id, parentId))
        return;
    if (!args.Bool(2)) {
        if (!GetWindow(id, parentId))
            args.SetStatus(kKWCommandStatusNotYet);
        return;
    }
    // The game runs on during each pause; the wait ends after a bounded time (on the clock) and a
    // bounded number of pauses, so that it ends even where the game cannot be run meanwhile.
    const uint64 deadline = platform::MonotonicMilliseconds() + kMaxWindowWaitMs;
    for (uint32 looks = 0; !GetWindow(id, parentId); ++looks) {
        if (looks >= kMaxWindowWaitMs / kWindowWaitStepMs || platform::MonotonicMilliseconds() >= deadline) {
            args.Fail("window 0x%08x (parent 0x%08x) did not appear within %u ms", id, parentId,
                      kMaxWindowWaitMs);
            return;
        }
        VX9GameDelay(kWindowWaitStepMs, true);
    }
}

void cKWWinCommandSystemSupport::CreateWindow(cKWCommandArguments& args) {
    args.SetStatus(kKWCommandStatusFailed);
    // A missing parent is the main window; a number past 32 bits names no window and no script.
    uint32 newId = 0, parentId = 0, instance = 0;
    if (!args.CheckedBits32(0, newId) || !args.CheckedBits32(1, parentId) || !args.CheckedBits32(2, instance)) {
        args.Fail("arguments 0 to 2 must be the new window's id, the parent's id and the UI script's instance");
        return;
    }
    cIKWCommandWindowManager* wm = Services().windowManager;
    if (!wm) {
        args.Fail("no window manager");
        return;
    }
    cIKWCommandWindow* parent = wm->GetMainWindow();
    if (!parent) {
        args.Fail("no main window");
        return;
    }
    if (parentId != 0) {
        parent = parent->GetChildWindowFromIDRecursive(parentId);
        if (!parent) {
            args.Fail("parent window 0x%08x not found", parentId);
            return;
        }
    }
    cIKWCommandWindow* window = wm->CreateWindowFromScript(instance, parent, newId);
    if (!window) {
        args.Fail("the window of UI script 0x%08x could not be made", instance);
        return;
    }
    int32 result = 0;
    if (args.Any("Modal")) {
        result = wm->DoModalWin(window);
        if (!args.Any("NoDestroy"))
            wm->DestroyWindow(window);
    }
    args.SetOutputSint32(0, result);
    args.SetStatus(kKWCommandStatusDone);
}

void cKWWinCommandSystemSupport::MoveCursorToPosition(int32 x, int32 y, float speed, bool wait,
                                                      cIKWCommandParameterSet& out) {
    if (!Services().input) {
        KWCommandSetLog("KWWinMoveCursorToPosition: no input service");
        out.SetStatusParameterValue(kKWCommandStatusFailed);
        return;
    }
    if (!(speed >= 4.0f)) // also a speed that is not a number
        speed = 4.0f;
    int32 sx = 0;
    int32 sy = 0;
    LowLevelGetCursorScreenPosition(sx, sy);
    if (std::abs(int64(x) - sx) + std::abs(int64(y) - sy) <= 1) {
        // Already there (within the one pixel at which a move counts as arrived): no step to wait for.
        LowLevelSetCursorScreenPosition(x, y);
        mCursorTimer.Stop();
        return;
    }
    if (!mCursorTimer.IsTimerRunning())
        mCursorTimer.Start();
    const uint64 deadline = platform::MonotonicMilliseconds() + kMaxCursorMoveMs;
    float remaining = FLT_MAX;
    while (remaining > 1.0f) {
        int32 cx = 0;
        int32 cy = 0;
        LowLevelGetCursorScreenPosition(cx, cy);
        const float step = speed * static_cast<float>(mCursorTimer.GetElapsedTime()) / 1000.0f;
        if (step >= 2.0f) {
            mCursorTimer.Restart();
            const int64 dx = int64(x) - cx;
            const int64 dy = int64(y) - cy;
            // In double: the square of a distance across the whole coordinate range is past 64 bits.
            const double ddx = static_cast<double>(dx);
            const double ddy = static_cast<double>(dy);
            remaining = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
            if (step >= remaining)
                break;
            const float ratio = step / remaining;
            const int32 nx = TruncToInt32(ratio * static_cast<float>(dx) + static_cast<float>(cx));
            const int32 ny = TruncToInt32(ratio * static_cast<float>(dy) + static_cast<float>(cy));
            LowLevelSetCursorScreenPosition(nx, ny);
            int32 ax = 0;
            int32 ay = 0;
            LowLevelGetCursorScreenPosition(ax, ay);
            if (ax == cx && ay == cy) {
                // The step did not move the cursor (user input is on, or nothing can move it): the
                // move would never arrive.
                mCursorTimer.Stop();
                KWCommandSetLog("KWWinMoveCursorToPosition: the cursor cannot be moved (user input is %s)",
                                mInputDisableCount > 0 ? "off" : "on");
                out.SetStatusParameterValue(kKWCommandStatusFailed);
                return;
            }
        }
        if (!wait) {
            out.SetStatusParameterValue(kKWCommandStatusNotYet);
            return;
        }
        if (platform::MonotonicMilliseconds() >= deadline) {
            KWCommandSetLog("KWWinMoveCursorToPosition: the move took longer than %u ms; the cursor goes to "
                            "its target at once",
                            kMaxCursorMoveMs);
            break;
        }
        Pause(kCursorStepMs);
    }
    LowLevelSetCursorScreenPosition(x, y);
    mCursorTimer.Stop();
}

void cKWWinCommandSystemSupport::EnableUserInput(bool enable, bool keyboard, bool cursor) {
    if (!keyboard && !cursor)
        return;
    cIKWCommandInput* input = Services().input;
    if (!enable) {
        if (++mInputDisableCount == 1) {
            if (input)
                input->EnableCursorEmulation(true);
            LowLevelShowSystemCursor(false);
        }
    } else if (mInputDisableCount > 0) {
        if (--mInputDisableCount == 0) {
            if (input)
                input->EnableCursorEmulation(false);
            LowLevelShowSystemCursor(true);
        }
    }
}

cKWWinCommandSystemSupport::InputEventType
cKWWinCommandSystemSupport::InputEventTypeFromString(const cJNString& t) {
    if (t.IsEqual("key", 3, false))
        return kKey;
    if (t.IsEqual("cursorKey", 9, false))
        return kCursorKey;
    if (t.IsEqual("char", 4, false))
        return kChar;
    if (t.IsEqual("cursorMove", 10, false))
        return kCursorMove;
    if (t.IsEqual("cursorWheel", 11, false))
        return kCursorWheel;
    return kNoEventType;
}

cKWWinCommandSystemSupport::InputEventAction
cKWWinCommandSystemSupport::InputEventActionFromString(const cJNString& t) {
    if (t.IsEqual("stroke", 6, false))
        return kStroke;
    if (t.IsEqual("up", 2, false))
        return kUp;
    if (t.IsEqual("down", 4, false))
        return kDown;
    if (t.IsEqual("move", 4, false))
        return kMove;
    return kNoAction;
}

void cKWWinCommandSystemSupport::GenerateInputEventCommand(cKWCommandArguments& args) {
    const InputEventType type = InputEventTypeFromString(args.String(0));
    const InputEventAction action = InputEventActionFromString(args.String(1));
    if (type == kNoEventType)
        return;
    const bool keyKind = type == kKey || type == kCursorKey || type == kChar;

    int32 a = 0;
    if (!args.CheckedSint32(2, a)) {
        args.Fail("argument 2 must be a signed 32-bit number or a key name");
        return;
    }
    if (a == 0 && keyKind) {
        cJNString text = args.String(2);
        std::vector<char32_t> chars;
        if (type == kChar && !KWIsCommandNumberText(text.ToChar()) && DecodeUTF8(text.str(), chars) &&
            chars.size() == 1) {
            // One character given as itself is typed as that character, whatever its encoding.
            a = static_cast<int32>(chars[0]);
        } else {
            a = ConvertKeyStringToValue(text);
        }
    }
    int32 b = 0;
    if (keyKind) {
        cJNString text = args.String(3);
        b = ConvertKeyStringToValue(text);
    } else if (!args.CheckedSint32(3, b)) {
        args.Fail("argument 3 must be a signed 32-bit number");
        return;
    }
    uint32 flags = 0;
    for (uint32 i = 4; i <= 6; ++i) {
        if (!args.Has(i))
            continue;
        const cJNString word = args.String(i);
        if (BeginsWithNoCase(word, "con"))
            flags |= kControl;
        else if (BeginsWithNoCase(word, "shi"))
            flags |= kShift;
        else if (BeginsWithNoCase(word, "alt"))
            flags |= kAlt;
    }

    // A character is a code point that is no surrogate half: one named with a key stroke is typed as
    // one from the char kind is, as its UTF-8 bytes, and a surrogate half makes no UTF-8 text.
    const auto isCharacter = [](int32 c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); };
    if (type == kKey && (a < 0 || a > kMaxKeyCode)) {
        args.Fail("key code %d out of range", a);
        return;
    }
    if (type == kKey && b != 0 && !isCharacter(b)) {
        args.Fail("%d is not a character", b);
        return;
    }
    if (type == kChar && !isCharacter(a)) {
        args.Fail("%d is not a character", a);
        return;
    }
    if (!Services().input) {
        args.Fail("no input service");
        return;
    }
    GenerateInputEvent(type, action, a, b, flags);
}

void cKWWinCommandSystemSupport::GenerateInputEvent(InputEventType type, InputEventAction action, int32 a,
                                                    int32 b, uint32 flags) {
    cIKWCommandInput* input = Services().input;
    if (!input)
        return;
    switch (type) {
    case kKey:
        if (action == kStroke) {
            // The character the key types: the one named, else the key's own for the keys whose
            // code is a character (letters, lower case without Shift; digits, space, Return, Tab,
            // Backspace, Escape), and the punctuation and numeric-pad keys' characters. The other
            // keys type nothing: an arrow's or a function key's code read as a character ('%' for
            // Left, 't' for F5) would be typed into the field that has the keyboard. Nor does a
            // Control chord, whose letter would replace what it copied.
            int32 ch = 0;
            if (b != 0)
                ch = b;
            else if (flags & kControl)
                ch = 0;
            else if (a >= 'A' && a <= 'Z')
                ch = (flags & kShift) ? a : JNTolowerWImp(a);
            else if ((a >= '0' && a <= '9') || a == ' ' || a == 8 || a == 9 || a == 13 || a == 27)
                ch = a;
            else
                ch = CharacterOfSymbolKey(a, (flags & kShift) != 0);
            input->SendKeyMessage(kKeyDown, static_cast<uint32>(a), flags, 0);
            if (ch != 0)
                input->SendKeyMessage(kKeyChar, static_cast<uint32>(ch), flags, 0);
            input->SendKeyMessage(kKeyUp, static_cast<uint32>(a), flags, 0);
        } else if (action == kUp || action == kDown) {
            input->SendKeyMessage(action == kUp ? kKeyUp : kKeyDown, static_cast<uint32>(a), flags, 0);
        }
        break;
    case kCursorKey: {
        int32 x = 0;
        int32 y = 0;
        LowLevelGetCursorScreenPosition(x, y);
        if (action == kStroke) {
            input->SendMouseMessage(kMouseLeftDown, x, y, flags, 0);
            input->SendMouseMessage(kMouseLeftUp, x, y, flags, 0);
        } else if (action == kDown || action == kUp) {
            input->SendMouseMessage(action == kDown ? kMouseLeftDown : kMouseLeftUp, x, y, flags, 0);
        }
        break;
    }
    case kChar:
        // One character message carrying the character's code point.
        if (a >= 0 && a <= 0x10FFFF && !(a >= 0xD800 && a <= 0xDFFF))
            input->SendKeyMessage(kKeyChar, static_cast<uint32>(a), flags, 0);
        break;
    case kCursorMove:
        LowLevelSetCursorScreenPosition(a, b);
        break;
    case kCursorWheel: {
        int32 x = 0;
        int32 y = 0;
        LowLevelGetCursorScreenPosition(x, y);
        input->SendMouseMessage(kMouseWheel, x, y, flags, a);
        break;
    }
    default:
        break;
    }
}

int32 cKWWinCommandSystemSupport::ConvertKeyStringToValue(cJNString& text) {
    text.Trim();
    text.MakeLower();
    const std::string& s = text.str();
    const char* begin = s.data();
    const char* end = s.data() + s.size();

    // 1. One letter: the upper-case letter's code; one digit: the digit key's code.
    if (s.size() == 1 && s[0] >= 'a' && s[0] <= 'z')
        return s[0] - 32;
    if (s.size() == 1 && std::isdigit(static_cast<unsigned char>(s[0])))
        return s[0];
    // 2. Hexadecimal.
    if (s.size() >= 2 && s[0] == '0' && s[1] == 'x')
        return static_cast<int32>(JNAtoUint32HexA(begin));
    // 3. Decimal.
    bool allDigits = true;
    for (char c : s)
        allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (allDigits)
        return s.empty() ? 0 : ParseDecimal(begin, end);
    // 4. Key names, by containment in this order.
    static const struct {
        const char* name;
        int32 code;
    } kNames[] = {{"numlock", 144},    {"capslock", 20}, {"scrolllock", 145}, {"back", 8},      {"tab", 9},
                  {"return", 13},      {"enter", 13},    {"pause", 19},       {"break", 3},     {"cancel", 3},
                  {"esc", 27},         {"space", 32},    {"pageup", 33},      {"pagedown", 34}, {"end", 35},
                  {"home", 36},        {"left", 37},     {"up", 38},          {"right", 39},    {"down", 40},
                  {"printscreen", 44}, {"insert", 45},   {"delete", 46},      {"help", 47}};
    for (const auto& entry : kNames)
        if (s.find(entry.name) != std::string::npos)
            return entry.code;
    // 5. Punctuation keys by their first character.
    for (const tPunctuationKey& key : kPunctuationKeys)
        if (s[0] == key.plain || s[0] == key.shifted)
            return key.code;
    // 6. Function keys f1 to f24.
    if (s.size() >= 2 && s[0] == 'f' && std::isdigit(static_cast<unsigned char>(s[1]))) {
        cJNString rest(s.c_str() + 1);
        rest.Trim();
        const char* r = rest.str().data();
        int32 n = 0;
        std::from_chars(r, r + rest.str().size(), n);
        return n >= 1 && n <= 24 ? n + 111 : 0;
    }
    // 7. Numeric-pad keys: digits 96 to 105, operators 106 to 111.
    const size_t pad = s.find("numpad");
    if (pad != std::string::npos) {
        cJNString rest(s.size() > 6 ? s.c_str() + 6 : "");
        rest.Trim();
        const std::string& r = rest.str();
        if (r.empty())
            return 0;
        if (std::isdigit(static_cast<unsigned char>(r[0])))
            return 96 + (r[0] - '0');
        if (r.find('*') != std::string::npos)
            return 106;
        if (r.find('+') != std::string::npos)
            return 107;
        if (r.find('-') != std::string::npos)
            return 109;
        if (r.find('.') != std::string::npos)
            return 110;
        if (r.find('/') != std::string::npos)
            return 111;
        return 0;
    }
    return 0;
}

void cKWWinCommandSystemSupport::LowLevelGetCursorScreenPosition(int32& x, int32& y) {
    x = 0;
    y = 0;
    if (cIKWCommandInput* input = Services().input)
        input->GetLastCursorPosition(x, y);
}

void cKWWinCommandSystemSupport::LowLevelSetCursorScreenPosition(int32 x, int32 y) {
    if (mInputDisableCount <= 0)
        return;
    if (cIKWCommandInput* input = Services().input)
        input->SendMouseMessage(kMouseMoved, x, y, 0, 0);
}

void cKWWinCommandSystemSupport::LowLevelShowSystemCursor(bool show) {
    if (cIKWCommandInput* input = Services().input)
        input->ShowSystemCursor(show);
}
