#include "os/alerts.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os/descriptor_calls.h"
#include "os/system_lock.h"

namespace platform {
namespace {

std::mutex gConsoleMutex;
int gConsoleLogFd = -1;
// A standard error that takes nothing (left non-blocking by the process that started the game, its
// reader gone quiet) holds a line for at most this long, and the line is then dropped and counted.
// While lines are being dropped the next ones are tried without waiting, so that a console that
// stays stuck costs the game one wait, not one a line; the first that goes through is preceded by a
// line that tells how many were lost.
constexpr int kConsoleWaitMs = 1000;
uint64 gConsoleDropped = 0;
// Lines lost because there was no memory to make them: the game says what failed as memory runs
// out, and the saying must not become a failure of its own. Told, in the log file too, before the
// next line that can be made; standard error is told of them once it takes lines again, where a
// standard error stuck at the time never heard of them.
uint64 gConsoleLostToMemory = 0;
uint64 gConsoleLostToMemoryUntold = 0;
// The last write to standard error went in part: the note of the dropped lines starts a line of its own.
bool gConsoleCut = false;
std::atomic<bool> gAlertBoxesAllowed{true};

std::string FormatV(const char* format, va_list args) {
    if (!format)
        return {};
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Without the platform's box an alert goes to the console only.
AlertChoice NoAlertBox(const char*) {
    return AlertChoice::kNotShown;
}

// The box the platform installs at start-up, and the presenter in use (the standard box unless a
// test replaced it).
std::atomic<AlertPresenter> gStandardBox{&NoAlertBox};
std::atomic<AlertPresenter> gPresenter{&NoAlertBox};

} // namespace

std::string AlertBoxText(std::string_view text, size_t width) {
    std::string out;
    out.reserve(text.size() + text.size() / std::max<size_t>(width, 1) + 1);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (line.size() > width) {
            size_t cut = line.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0)
                cut = line.find(' ', width + 1);
            if (cut == std::string_view::npos)
                break;
            out.append(line.substr(0, cut));
            out += '\n';
            line.remove_prefix(cut + 1);
        }
        out.append(line);
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

std::string ConsoleSafeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [](std::string& out, unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
            escape(out, byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            escape(out, byte);
            escape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += char(byte);
        }
    }
    return out;
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` (RFC 3629: no overlong form,
// no surrogate, nothing past U+10FFFF); 0 when there is none.
size_t UTF8CharacterLength(std::string_view text) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    size_t length;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xbf)
            return 0;
    return length;
}

} // namespace

std::string ConsoleName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const size_t length = UTF8CharacterLength(name.substr(i));
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool control = byte < 0x20 || byte == 0x7f ||
                             (length == 2 && byte == 0xc2 && static_cast<unsigned char>(name[i + 1]) <= 0x9f);
        if (length == 0 || control) {
            // A control character's bytes are all spelled out; a byte that begins no character alone.
            const size_t spelled = length == 0 ? 1 : length;
            for (size_t k = 0; k < spelled; ++k) {
                const auto b = static_cast<unsigned char>(name[i + k]);
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            i += spelled;
        } else {
            out.append(name.substr(i, length));
            i += length;
        }
    }
    return out;
}

namespace {

void CountConsoleLineLostToMemory() {
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    ++gConsoleLostToMemory;
    ++gConsoleLostToMemoryUntold;
}

std::string LostToMemoryNote(uint64 count) {
    return std::to_string(count) +
           (count == 1 ? " console line was lost: there was no memory left to write it\n"
                       : " console lines were lost: there was no memory left to write them\n");
}

// WriteConsoleText's work; it throws std::bad_alloc with no memory to make the line.
bool WriteConsoleTextMade(std::string_view text) {
    const std::string line = ConsoleSafeText(text);
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    // Writes `bytes` to standard error; false when it did not take them whole.
    const auto put = [](const std::string& bytes, int waitMs) {
        size_t went = 0;
        const bool whole = WriteAllWaiting(STDERR_FILENO, bytes.data(), bytes.size(), waitMs, &went);
        if (!whole && went != 0)
            gConsoleCut = true;
        else if (whole && !bytes.empty())
            gConsoleCut = bytes.back() != '\n';
        return whole;
    };
    bool written = true;
    if (gConsoleDropped != 0) {
        const std::string note = std::string(gConsoleCut ? "\n" : "") + std::to_string(gConsoleDropped) +
                                 (gConsoleDropped == 1 ? " console line was" : " console lines were") +
                                 " lost: standard error took nothing for a while\n";
        written = put(note, 0);
        if (written)
            gConsoleDropped = 0;
    }
    if (gConsoleLostToMemory != 0) {
        const std::string note = LostToMemoryNote(gConsoleLostToMemory);
        if (gConsoleLogFd >= 0)
            WriteAll(gConsoleLogFd, note.data(), note.size());
        gConsoleLostToMemory = 0;
    }
    if (written && gConsoleLostToMemoryUntold != 0) {
        written = put((gConsoleCut ? "\n" : "") + LostToMemoryNote(gConsoleLostToMemoryUntold), 0);
        if (written)
            gConsoleLostToMemoryUntold = 0;
    }
    written = written && put(line, gConsoleDropped != 0 ? 0 : kConsoleWaitMs);
    if (!written)
        ++gConsoleDropped;
    if (gConsoleLogFd >= 0)
        WriteAll(gConsoleLogFd, line.data(), line.size());
    return written;
}

} // namespace

bool WriteConsoleLine(std::string_view text) {
    try {
        std::string line(text);
        if (line.empty() || line.back() != '\n')
            line.push_back('\n');
        return WriteConsoleTextMade(line);
    } catch (const std::bad_alloc&) {
        CountConsoleLineLostToMemory();
        return false;
    }
}

bool WriteConsoleText(std::string_view text) {
    try {
        return WriteConsoleTextMade(text);
    } catch (const std::bad_alloc&) {
        CountConsoleLineLostToMemory();
        return false;
    }
}

bool SetConsoleLogFile(const std::string& path) {
    int fd = -1;
    if (!path.empty()) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
    }
    std::lock_guard<std::mutex> lock(gConsoleMutex);
    if (gConsoleLogFd >= 0)
        ::close(gConsoleLogFd);
    gConsoleLogFd = fd;
    return true;
}

void SetAlertBoxesAllowed(bool allowed) {
    gAlertBoxesAllowed.store(allowed);
}

bool IsMainThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

void SetAlertPresenter(AlertPresenter presenter) {
    gPresenter.store(presenter ? presenter : gStandardBox.load());
}

void SetStandardAlertBox(AlertPresenter box) {
    const AlertPresenter previous = gStandardBox.exchange(box ? box : &NoAlertBox);
    // A presenter a test put in place stays; one that was the standard box follows it.
    AlertPresenter expected = previous;
    gPresenter.compare_exchange_strong(expected, gStandardBox.load());
}

} // namespace platform

namespace MacDebug {

int32 MessageToAlert(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(format, args);
    va_end(args);

    platform::WriteConsoleLine(text);
    if (!platform::IsMainThread()) {
        platform::WriteConsoleLine("MessageToAlert called from secondary thread");
        return 2;
    }
    if (!platform::gAlertBoxesAllowed.load()) {
        platform::WriteConsoleLine("MessageToAlert called while fullscreen");
        return 2;
    }
    // The box shows at most 255 bytes of the message (the console has it whole), cut before a
    // character that would not fit whole. A character has at most three continuation bytes: a
    // longer run is no character, and is cut at the limit as it stands.
    constexpr size_t kBoxLimit = 255;
    size_t shown = std::min<size_t>(text.size(), kBoxLimit);
    if (shown < text.size()) {
        const auto continuation = [&](size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
        while (shown > 0 && kBoxLimit - shown < 3 && continuation(shown))
            --shown;
        if (continuation(shown))
            shown = kBoxLimit;
    }
    const std::string boxText = text.substr(0, shown);
    platform::AlertChoice choice;
    {
        // No idle work while the box is up.
        StLockSystem lock;
        choice = platform::gPresenter.load()(boxText.c_str());
    }
    switch (choice) {
    case platform::AlertChoice::kContinue:
        return 0;
    case platform::AlertChoice::kIgnore:
        return 2;
    case platform::AlertChoice::kQuit:
        platform::WriteConsoleLine("Quit chosen in an alert: ending the program");
        std::exit(0);
    case platform::AlertChoice::kNotShown:
        break;
    }
    platform::WriteConsoleLine("MessageToAlert could not show the alert box");
    return 2;
}

bool MessageToConsole(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    try {
        text = platform::FormatV(format, args);
    } catch (const std::bad_alloc&) {
        va_end(args);
        platform::CountConsoleLineLostToMemory();
        return false;
    }
    va_end(args);
    return platform::WriteConsoleLine(text);
}

} // namespace MacDebug
