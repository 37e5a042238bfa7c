#include "app/settings/script_limit_settings.h"

#include <charconv>
#include <string>

#include "os/alerts.h"
#include "script/lua/lua5_limits.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"

namespace {

constexpr const char* kSection = "Scripts";
// Larger values than these are surely mistakes (and would overflow the byte count).
constexpr uint64 kMostInstructions = uint64(1) << 40;
constexpr uint64 kMostMegabytes = uint64(1) << 20;
constexpr uint64 kMostSeconds = uint64(1) << 30;

// Reads a whole decimal number of at most `most`; false (reported) when the entry holds anything
// else, false (silent) when it is absent.
bool ReadSetting(cJNIniFile& ini, const char* key, uint64 most, uint64& out) {
    cJNString value;
    if (!ini.ReadEntry(cJNString(kSection), cJNString(key), value))
        return false;
    value.Trim();
    const std::string text = value.str();
    uint64 number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > most) {
        MacDebug::MessageToConsole(
            "The setting %s of [%s] is not a whole number up to %llu; the default stays.", key, kSection,
            static_cast<unsigned long long>(most));
        return false;
    }
    out = number;
    return true;
}

} // namespace

void VX9ApplyScriptLimitSettings(const cJNString& iniPath) {
    if (iniPath.empty() || !cJNFile::FileExists(iniPath))
        return;
    cJNIniFile ini(iniPath);
    tKWLua5Limits limits = KWLua5DefaultLimits();
    uint64 value = 0;
    if (ReadSetting(ini, "InstructionBudget", kMostInstructions, value))
        limits.instructions = value;
    if (ReadSetting(ini, "TimeLimitSeconds", kMostSeconds, value))
        limits.seconds = value;
    if (ReadSetting(ini, "MemoryLimitMB", kMostMegabytes, value))
        limits.memoryBytes = value << 20;
    ini.Close();
    KWLua5SetDefaultLimits(limits);
}
