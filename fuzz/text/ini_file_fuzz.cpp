// Arbitrary bytes as an ini file (the game's "Veldrane 4.ini", a plug-in's ini, the resource ini):
// every section and entry reads without a crash, numbers and binary entries decode only from what
// is there, and an edit either is refused and leaves the file byte for byte as it was, or reads back
// with every section the file had before still there.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_string.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Collected {
    std::vector<std::string> names;
};

void CollectName(const cJNString& key, const cJNString&, void* context) {
    static_cast<Collected*>(context)->names.push_back(key.str());
}

void CheckEntry(const cJNString& key, const cJNString& value, void*) {
    if (key.empty() || value.empty())
        std::abort(); // entries with an empty key or value are not enumerated
}

std::set<std::string> LowerNames(cJNIniFile& ini) {
    Collected sections;
    ini.EnumSections(&CollectName, &sections);
    std::set<std::string> names;
    for (std::string name : sections.names) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        names.insert(name);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static const std::string path = fuzzfile::ScratchPath("ini_fuzz");
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    const std::string before = ReadAll(path);

    std::set<std::string> sectionsBefore;
    {
        cJNIniFile ini{cJNString(path.c_str())};
        Collected sections;
        ini.EnumSections(&CollectName, &sections);
        for (const std::string& name : sections.names) {
            ini.EnumEntries(cJNString(name.c_str()), &CheckEntry, nullptr);
            cJNString value;
            ini.ReadEntry(cJNString(name.c_str()), cJNString("Data"), value);
            int32 number = 0;
            ini.ReadNumber(cJNString(name.c_str()), cJNString("Enabled"), number);
            unsigned char* bytes = nullptr;
            const uint32 count = ini.ReadBinaryEntry(cJNString(name.c_str()), cJNString("Blob"), &bytes);
            if (count != 0 && bytes == nullptr)
                std::abort();
            delete[] bytes;
            unsigned char buffer[8];
            if (ini.ReadBinaryEntry(cJNString(name.c_str()), cJNString("Blob"), buffer, sizeof buffer) > sizeof buffer)
                std::abort();
        }
        sectionsBefore = LowerNames(ini);
        ini.Close();
    }

    // An edit, whose text comes from the input too (without the blanks around key and value, which
    // the format does not keep).
    const size_t cut = size / 2;
    const std::string key = Trim(std::string(reinterpret_cast<const char*>(data), cut % 9));
    const std::string value = Trim(std::string(reinterpret_cast<const char*>(data) + cut, (size - cut) % 13));
    bool written = false;
    {
        cJNIniFile ini{cJNString(path.c_str())};
        written = ini.WriteEntry(cJNString("Fuzz"), cJNString(key.c_str(), uint32(key.size())),
                                 cJNString(value.c_str(), uint32(value.size())));
        ini.Close();
    }
    cJNIniFile again{cJNString(path.c_str())};
    if (!written) {
        if (ReadAll(path) != before)
            std::abort(); // a refused edit changes nothing
        return 0;
    }
    cJNString read;
    if (!again.ReadEntry(cJNString("Fuzz"), cJNString(key.c_str(), uint32(key.size())), read) ||
        read.str() != cJNString(value.c_str(), uint32(value.size())).str())
        std::abort(); // the edit reads back
    std::set<std::string> sectionsAfter = LowerNames(again);
    sectionsAfter.erase("fuzz");
    sectionsBefore.erase("fuzz");
    if (sectionsAfter != sectionsBefore)
        std::abort(); // no section is lost or made by the edit
    return 0;
}
