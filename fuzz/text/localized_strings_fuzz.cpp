// Arbitrary bytes as a localised strings file ("Localized/<language>.strings" of the data folder):
// the parser keeps only trimmed, non-empty keys and values without line ends, the file read gives the
// same texts as the parser, and a string resource never overflows its 256-byte buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/fuzz_scratch_folder.h"
#include "platform/system/localized_strings.h"

namespace {

bool Trimmed(const std::string& text) {
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                            text.back() != '\t' && text.back() != '\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> table;
    platform::ParseLocalizedStrings(text, table);
    for (const auto& [key, value] : table) {
        if (key.empty() || key.front() == '#' || key.find('\n') != std::string::npos ||
            value.find('\n') != std::string::npos || !Trimmed(key) || !Trimmed(value))
            std::abort();
    }

    static const std::string folder = fuzzfile::ScratchFolder("strings_fuzz") + "/";
    FILE* file = std::fopen((folder + "xx.strings").c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    platform::SetLocalizedStringsDirectory(folder); // read again
    platform::SetPlayerLanguageCode("xx");
    for (const auto& [key, value] : table) {
        if (platform::LocalizedString(key) != value)
            std::abort(); // the file gives what the parser gives
        if (key.find('\0') != std::string::npos)
            continue; // a C text of it would name another key
        char buffer[256 + 8];
        std::memset(buffer, 0x5A, sizeof buffer);
        const bool fits = MacTools::GetStringResource(key.c_str(), buffer);
        if (std::memcmp(buffer + 256, "\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A", 8) != 0)
            std::abort(); // nothing past the buffer
        if (fits != (value.size() < 256))
            std::abort();
        break; // one key is enough per input
    }
    platform::SetPlayerLanguageCode("");
    return 0;
}
