#include "gfx2d/gfx2d_pictures.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/test_picture_folders.h"

namespace gfx2dtest {
namespace {

uint32 Crc(const uint8* data, size_t n, uint32 crc = 0xFFFFFFFF) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

void PutBE32(std::string& out, uint32 v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(char(v >> s));
}

uint32 GetBE32(const uint8* p) {
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3];
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, uint32(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBE32(out, Crc(reinterpret_cast<const uint8*>(body.data()), body.size()) ^ 0xFFFFFFFF);
}

} // namespace

Picture PictureOf(cIKWBuffer* buffer) {
    Picture p;
    p.width = buffer->Width();
    p.height = buffer->Height();
    p.pixels.resize(size_t(p.width) * p.height);
    for (uint32 y = 0; y < p.height; ++y)
        for (uint32 x = 0; x < p.width; ++x) {
            uint8 r = 0, g = 0, b = 0, a = 0;
            buffer->ConvertNativeValueToRGBA(buffer->GetPixel(int32(x), int32(y)), r, g, b, a);
            p.pixels[size_t(y) * p.width + x] = 0xFF000000u | (uint32(r) << 16) | (uint32(g) << 8) | b;
        }
    return p;
}

bool WritePng(const std::string& path, const Picture& picture) {
    std::string raw;
    for (uint32 y = 0; y < picture.height; ++y) {
        raw.push_back('\0'); // no filter
        for (uint32 x = 0; x < picture.width; ++x) {
            const uint32 v = picture.At(x, y);
            raw.push_back(char(v >> 16));
            raw.push_back(char(v >> 8));
            raw.push_back(char(v));
            raw.push_back(char(v >> 24));
        }
    }
    // A zlib stream of stored blocks.
    std::string z = "\x78\x01";
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
        if (last)
            break;
    }
    uint32 a = 1, b = 0;
    for (char c : raw) {
        a = (a + uint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBE32(header, picture.width);
    PutBE32(header, picture.height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    std::ofstream file(path, std::ios::binary);
    file << out;
    return bool(file);
}

bool ReadPng(const std::string& path, Picture& picture) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream ss;
    ss << file.rdbuf();
    const std::string s = ss.str();
    if (s.size() < 8 || s.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    std::string idat;
    uint32 width = 0, height = 0;
    for (size_t at = 8; at + 12 <= s.size();) {
        const auto* p = reinterpret_cast<const uint8*>(s.data() + at);
        const uint32 n = GetBE32(p);
        if (at + 12 + n > s.size())
            return false;
        const std::string type = s.substr(at + 4, 4);
        if (type == "IHDR" && n >= 13) {
            width = GetBE32(p + 8);
            height = GetBE32(p + 12);
            if (p[16] != 8 || p[17] != 6)
                return false; // only what WritePng writes
        } else if (type == "IDAT") {
            idat += s.substr(at + 8, n);
        }
        at += 12 + n;
    }
    // Stored blocks only.
    std::string raw;
    for (size_t at = 2; at + 5 <= idat.size();) {
        const bool last = idat[at] & 1;
        if ((idat[at] & 6) != 0)
            return false;
        const size_t n = uint8(idat[at + 1]) | (size_t(uint8(idat[at + 2])) << 8);
        raw += idat.substr(at + 5, n);
        at += 5 + n;
        if (last)
            break;
    }
    if (raw.size() != size_t(height) * (1 + 4 * size_t(width)))
        return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, 0);
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            const auto* q =
                reinterpret_cast<const uint8*>(raw.data() + y * (1 + 4 * size_t(width)) + 1 + 4 * x);
            picture.pixels[size_t(y) * width + x] =
                (uint32(q[3]) << 24) | (uint32(q[0]) << 16) | (uint32(q[1]) << 8) | q[2];
        }
    return true;
}

std::string DataPath(const std::string& name) {
    return ExpectedPicturePath("gfx2d", name);
}

std::string OutputPath(const std::string& name) {
    return ActualPicturePath("gfx2d", name);
}

std::string CompareWithExpected(const Picture& actual, const std::string& name) {
    Picture expected;
    const bool read = ReadPng(DataPath(name), expected);
    if (read && expected == actual)
        return "";
    const std::string written = OutputPath(name);
    WritePng(written, actual);
    return (read ? "picture differs from " : "no expected picture ") + DataPath(name) +
           "; actual written to " + written;
}

} // namespace gfx2dtest
