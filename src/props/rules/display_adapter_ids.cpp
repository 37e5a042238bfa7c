#include "props/rules/display_adapter_ids.h"

#include <charconv>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "os/folder_entries.h"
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
    // Out of memory the ids are not known, as on a machine without a card folder.
    try {
        std::map<uint32, std::string> cards; // by card number
        // Out of memory the folder's names throw, as the rest does, rather than end the program.
        for (const std::string& entry : platform::FolderEntryNames(drmRoot)) {
            const std::string_view name(entry);
            if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
                continue;
            uint32 number = 0;
            auto [stop, error] = std::from_chars(name.data() + 4, name.data() + name.size(), number);
            if (error == std::errc() && stop == name.data() + name.size())
                cards.emplace(number, std::string(drmRoot) + "/" + std::string(name));
        }
        for (const auto& [number, folder] : cards) {
            uint32 vendor = 0, device = 0;
            if (ReadHexFile(folder + "/device/vendor", vendor) && ReadHexFile(folder + "/device/device", device)) {
                vendorId = vendor;
                deviceId = device;
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}
