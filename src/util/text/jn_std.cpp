#include "util/text/jn_std.h"

#include "os/alerts.h"

#include <atomic>
#include <cstdarg>

namespace {

// By default the text goes to the platform's alert box and console log; tests replace both.
int32 DefaultAlert(const char* text) {
    return MacDebug::MessageToAlert("%s", text);
}

void DefaultConsole(const char* text) {
    MacDebug::MessageToConsole("%s", text);
}

std::atomic<cJNStd::tAlertOutput> gAlertOutput{&DefaultAlert};
std::atomic<cJNStd::tConsoleOutput> gConsoleOutput{&DefaultConsole};

constexpr size_t kFormatBufferSize = 1024;

} // namespace

cJNStd cJNStd::sInstanceToPreventLinkErrors(cJNStd::kOutputConsole, nullptr, 0);

void cJNStd::SetOutputs(tAlertOutput alert, tConsoleOutput console) {
    gAlertOutput.store(alert ? alert : &DefaultAlert);
    gConsoleOutput.store(console ? console : &DefaultConsole);
}

cJNStd::cJNStd(tOutputType type, const char* file, uint32 line) : mType(type), mFile(file), mLine(line) {}

int32 cJNStd::VSprintf(const char* format, ...) {
    if (!format)
        return 1;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return FromChar(buffer);
}

int32 cJNStd::FromChar(const char* text) {
    if (!text)
        text = "";
    if (mType != kOutputAlert) {
        gConsoleOutput.load()(text);
        return 1;
    }
    std::string message;
    if (mFile) {
        // Sized to fit: the text is never cut here.
        const int n = std::snprintf(nullptr, 0, "%s (%s at line %d)\n", text, mFile, static_cast<int>(mLine));
        if (n > 0) {
            message.resize(static_cast<size_t>(n) + 1);
            std::snprintf(message.data(), message.size(), "%s (%s at line %d)\n", text, mFile,
                          static_cast<int>(mLine));
            message.resize(static_cast<size_t>(n));
        }
    } else {
        message = text;
    }
    const int32 choice = gAlertOutput.load()(message.c_str());
    return static_cast<int32>(static_cast<int16>(choice));
}
