#include "networks/remap/vx9_network_remap_tables.h"

#include <atomic>
#include <cctype>
#include <charconv>

#include "networks/tool/data/vx9_network_resources.h"
#include "networks/tool/data/vx9_network_type_info.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_string.h"

namespace {

std::atomic<const cVX9NetworkRemapTables*> gCurrentRemaps{nullptr};

constexpr size_t kRemapNameLimit = 64;

// The comma-separated fields of a line, blanks around each trimmed.
std::vector<std::string> RemapFields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(',', at);
        std::string f = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t a = f.find_first_not_of(" \t"), b = f.find_last_not_of(" \t\r");
        out.push_back(a == std::string::npos ? std::string() : f.substr(a, b - a + 1));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// The leading fields that read as numbers (hexadecimal, with or without "0x"; decimal where `hex`
// says so), up to the first that does not; the rest count as missing.
size_t RemapNumbers(const std::vector<std::string>& fields, size_t first, const std::vector<bool>& hex,
                    std::vector<uint32>& out) {
    out.assign(hex.size(), 0);
    size_t read = 0;
    for (size_t i = 0; i < hex.size() && first + i < fields.size(); ++i) {
        std::string f = fields[first + i];
        int base = hex[i] ? 16 : 10;
        bool negative = false;
        if (!hex[i] && !f.empty() && f[0] == '-')
            negative = true, f.erase(0, 1);
        if (hex[i] && f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X'))
            f.erase(0, 2);
        uint32 v = 0;
        const auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v, base);
        if (f.empty() || ec != std::errc() || p != f.data() + f.size())
            break;
        out[i] = negative ? uint32(0u - v) : v;
        ++read;
    }
    return read;
}

uint8 RemapByte(uint32 rotation, uint32 flip) { return uint8((rotation & 3) + (flip != 0 ? 0x80 : 0)); }

struct tRemapContext {
    cVX9NetworkRemapTables* tables;
    int section;
};

void AddRemapLine(const cJNString&, const cJNString& value, void* context) {
    auto* c = static_cast<tRemapContext*>(context);
    const std::string line = value.Data();
    if (c->section == 0 || c->section == 1) {
        cVX9NetworkRemapTables::TextureRemapEntry e;
        if (!cVX9NetworkRemapTables::ParseTextureLine(line, e))
            return;
        if (c->section == 0)
            c->tables->AddTextureMapping(e.match, e.mask, e.base, e.keep, e.rotationAndFlip, e.keepGoing, e.subtract);
        else
            c->tables->AddShadowMapping(e.match, e.mask, e.base, e.keep, e.rotationAndFlip, e.keepGoing, e.subtract);
    } else if (c->section == 2) {
        uint32 key = 0;
        cVX9NetworkRemapTables::ShadowRemapByEdgesEntry e;
        if (cVX9NetworkRemapTables::ParseShadowEdgeLine(line, key, e))
            c->tables->AddShadowMappingByEdges(e.type, key, e.base, e.keep, e.rotationAndFlip);
    } else {
        cVX9NetworkRemapTables::PathRemapEntry e;
        if (cVX9NetworkRemapTables::ParsePathLine(line, e))
            c->tables->AddUKPathMapping(e.match, e.mask, e.base, e.keep);
    }
}

} // namespace

const cVX9NetworkRemapTables* VX9CurrentNetworkRemapTables() { return gCurrentRemaps.load(); }
void VX9SetCurrentNetworkRemapTables(const cVX9NetworkRemapTables* tables) { gCurrentRemaps.store(tables); }

uint8 cVX9NetworkRemapTables::Compose(uint8 e, uint8 r) {
    return (e & 0x80) ? uint8((e + 8 - r) & 0x83) : uint8((e + r) & 0x83);
}

bool cVX9NetworkRemapTables::ParseTextureLine(const std::string& line, TextureRemapEntry& out) {
    std::vector<uint32> v;
    if (RemapNumbers(RemapFields(line), 0, {true, true, true, true, false, false, false, true}, v) < 4)
        return false;
    out = {};
    out.match = v[0], out.mask = v[1], out.base = v[2], out.keep = v[3];
    out.rotationAndFlip = RemapByte(v[4], v[5]);
    out.keepGoing = v[6] != 0;
    out.subtract = v[7];
    return true;
}

bool cVX9NetworkRemapTables::ParseShadowEdgeLine(const std::string& line, uint32& key, ShadowRemapByEdgesEntry& out) {
    const std::vector<std::string> f = RemapFields(line);
    if (f.empty() || f[0].empty() || f[0].size() > kRemapNameLimit || f[0].find_first_of(" \t") != std::string::npos)
        return false;
    const int32 type = nVX9NetworkTypes::NetworkNameToID(f[0]);
    if (type < 0)
        return false;
    std::vector<uint32> v;
    if (1 + RemapNumbers(f, 1, {true, true, true, false, false}, v) < 4)
        return false;
    key = v[0];
    out = {};
    out.type = uint32(type), out.base = v[1], out.keep = v[2];
    out.rotationAndFlip = RemapByte(v[3], v[4]);
    return true;
}

bool cVX9NetworkRemapTables::ParsePathLine(const std::string& line, PathRemapEntry& out) {
    std::vector<uint32> v;
    if (RemapNumbers(RemapFields(line), 0, {true, true, true, true}, v) < 4)
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

void cVX9NetworkRemapTables::Clear() {
    mTextures.clear();
    mShadows.clear();
    mShadowsByEdges.clear();
    mPaths.clear();
}

void cVX9NetworkRemapTables::Reload() {
    Clear();
    std::string text;
    if (!VX9ReadNetworkTextResource(0, kVX9NetworkIniGroup, kVX9NetworkIniInstance, text))
        return;
    std::unique_ptr<cJNIniFile> ini = VX9MakeIniFromText(text);
    Reload(*ini);
}

void cVX9NetworkRemapTables::Reload(cJNIniFile& ini) {
    Clear();
    static const char* const kSections[] = {"Texture remapping", "Shadow remapping", "Shadow edge remapping",
                                            "UK path remapping"};
    for (int s = 0; s < 4; ++s) {
        tRemapContext context{this, s};
        ini.EnumEntries(cJNString(kSections[s]), &AddRemapLine, &context);
    }
}

void cVX9NetworkRemapTables::AddTextureMapping(uint32 match, uint32 mask, uint32 base, uint32 keep, uint8 byte,
                                               bool keepGoing, uint32 subtract) {
    mTextures.push_back({match, mask, base, keep, subtract, uint8(byte & 0x83), keepGoing});
}

void cVX9NetworkRemapTables::AddShadowMapping(uint32 match, uint32 mask, uint32 base, uint32 keep, uint8 byte,
                                              bool keepGoing, uint32 subtract) {
    mShadows.push_back({match, mask, base, keep, subtract, uint8(byte & 0x83), keepGoing});
}

void cVX9NetworkRemapTables::AddShadowMappingByEdges(uint32 type, uint32 key, uint32 base, uint32 keep, uint8 byte) {
    mShadowsByEdges.emplace(key, ShadowRemapByEdgesEntry{type, base, keep, uint8(byte & 0x83)});
}

void cVX9NetworkRemapTables::AddUKPathMapping(uint32 match, uint32 mask, uint32 base, uint32 keep) {
    mPaths.push_back({match, mask, base, keep});
}

uint32 cVX9NetworkRemapTables::MapPreviewTexture(uint32 id, uint8& r) const {
    for (const TextureRemapEntry& e : mTextures) {
        if ((id & e.mask) != e.match)
            continue;
        id = e.base + (id & e.keep) - (id & e.subtract);
        r = Compose(e.rotationAndFlip, r);
        if (!e.keepGoing)
            break;
    }
    return id;
}

uint32 cVX9NetworkRemapTables::MapShadowTexture(uint32 id, uint8& r, uint32 flags, uint32 key) const {
    for (const TextureRemapEntry& e : mShadows) {
        if ((id & e.mask) != e.match)
            continue;
        if (e.base == 0) {
            const ShadowRemapByEdgesEntry* found = nullptr;
            for (auto [it, end] = mShadowsByEdges.equal_range(key); it != end && !found; ++it)
                if (it->second.type < 32 && (1u << it->second.type) == (flags & 0x304))
                    found = &it->second;
            if (!found)
                continue;
            id = found->base + (id & found->keep);
            r = found->rotationAndFlip;
        } else {
            id = e.base + (id & e.keep) - (id & e.subtract);
        }
        r = Compose(e.rotationAndFlip, r);
        if (!e.keepGoing)
            break;
    }
    return id;
}

uint32 cVX9NetworkRemapTables::MapPath(uint32 pathId) const {
    if (!mUseUKPaths)
        return pathId;
    for (const PathRemapEntry& e : mPaths)
        if ((pathId & e.mask) == e.match)
            return e.base + (pathId & e.keep);
    return pathId;
}
