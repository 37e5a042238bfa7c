#include "props/rules/display_adapter_ids.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <string>

#include "util/io/jn_text_file.h"

namespace {

// A file holding one hexadecimal number such as "0x10de".
bool ReadHexFile(const std::string& path, uint32& value) {
    cJNTextFile file(path.c_str());
    file.SetMaxLineLength(64);
    cJNString line;
    if (!file.ReadLine(line))
        return false;
    line.Trim();
    const char* text = line.ToChar();
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const char* end = line.ToChar() + line.Strlen();
    auto [stop, error] = std::from_chars(text, end, value, 16);
    return error == std::errc() && stop == end && stop != text;
}

} // namespace

bool VX9ReadDisplayAdapterIds(uint32& vendorId, uint32& deviceId, const char* drmRoot) {
    vendorId = 0;
    deviceId = 0;
    std::error_code ec;
    std::map<uint32, std::string> cards; // by card number
    for (std::filesystem::directory_iterator it(drmRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
            continue;
        uint32 number = 0;
        auto [stop, error] = std::from_chars(name.data() + 4, name.data() + name.size(), number);
        if (error == std::errc() && stop == name.data() + name.size())
            cards.emplace(number, it->path().string());
    }
    for (const auto& [number, folder] : cards) {
        uint32 vendor = 0, device = 0;
        if (ReadHexFile(folder + "/device/vendor", vendor) && ReadHexFile(folder + "/device/device", device)) {
            vendorId = vendor;
            deviceId = device;
            return true;
        }
    }
    return false;
}
