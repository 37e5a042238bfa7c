#include "tools/data_packer/light_maps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "tools/data_packer/source_text.h"

namespace {

struct tColour {
    double r = 0, g = 0, b = 0;
};

struct tKey {
    double hour = 0;
    tColour colour;
};

bool ParseDecimal(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    return first != last && result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// "#RRGGBB" only: the maps are opaque.
bool ParseColour(const std::string& text, tColour& colour) {
    uint32 value = 0;
    if (text.size() != 7 || !VXParseColour(text, value))
        return false;
    colour = {double(value >> 16 & 0xff) / 255.0, double(value >> 8 & 0xff) / 255.0, double(value & 0xff) / 255.0};
    return true;
}

// "x,y,z", not all zero, scaled to length 1.
bool ParseDirection(const std::string& text, double out[3]) {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !ParseDecimal(text.substr(start, comma - start), out[i]))
            return false;
        start = comma + 1;
    }
    const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (!(length > 1e-9))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] /= length;
    return true;
}

uint32 Pixel(const tColour& c) {
    const auto byte = [](double v) { return uint32(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The colour at `hour` of keys in increasing hour order, wrapping over midnight.
tColour AtHour(const std::vector<tKey>& keys, double hour) {
    if (keys.size() == 1)
        return keys[0].colour;
    size_t next = 0;
    while (next < keys.size() && keys[next].hour <= hour)
        ++next;
    const tKey& a = next == 0 ? keys.back() : keys[next - 1];
    const tKey& b = next == keys.size() ? keys.front() : keys[next];
    double span = b.hour - a.hour, into = hour - a.hour;
    if (span <= 0)
        span += 24.0;
    if (into < 0)
        into += 24.0;
    const double t = span > 0 ? into / span : 0.0;
    return {a.colour.r + (b.colour.r - a.colour.r) * t, a.colour.g + (b.colour.g - a.colour.g) * t,
            a.colour.b + (b.colour.b - a.colour.b) * t};
}

// A day map under construction: which of its months have their line.
struct tDayMap {
    tVXSkinBitmap* map = nullptr;
    uint32 line = 0;
    std::set<uint32> months;
    bool failed = false;
};

} // namespace

void VXMakeLightMaps(const std::filesystem::path& file, const std::string& name,
                     std::vector<tVXSkinBitmap>& maps, std::vector<tVXPackError>& errors) {
    std::vector<tVXSourceLine> lines;
    if (!VXReadDescription(file.string(), name, lines, errors))
        return;
    std::vector<tVXSkinBitmap> made;
    std::vector<bool> good;
    tDayMap day;
    // A day map is done at the next map line or at the end: every month must have had its line.
    auto finishDay = [&] {
        if (day.map != nullptr && !day.failed && day.months.size() != 12) {
            errors.push_back({name, day.line,
                              "the map gives " + std::to_string(day.months.size()) +
                                  " of the 12 months; every month needs one \"months\" line"});
            good[size_t(day.map - made.data())] = false;
        }
        day = tDayMap();
    };
    made.reserve(lines.size());
    for (const tVXSourceLine& line : lines) {
        std::istringstream in(line.text);
        std::vector<std::string> w;
        for (std::string word; in >> word;)
            w.push_back(word);
        auto fail = [&](const std::string& why) { errors.push_back({name, line.number, why}); };
        const std::string& verb = w[0];
        if (verb == "daymap" || verb == "envmap") {
            finishDay();
            const bool isDay = verb == "daymap";
            const size_t words = isDay ? 4 : 8;
            uint32 instance = 0, width = 0, height = 0;
            if (w.size() != words) {
                fail(
                    isDay
                        ? "expected daymap <instance> <width> <height>"
                        : "expected envmap <instance> <size> <ambient> <sun colour> <sun x,y,z> <sky colour> "
                          "<sky x,y,z>");
                continue;
            }
            if (!VXParseNumber(w[1], instance) || !VXParseNumber(w[2], width) ||
                (isDay && !VXParseNumber(w[3], height))) {
                fail("a number does not parse");
                continue;
            }
            if (!isDay)
                height = width;
            if (width == 0 || height == 0 || width > kVXLightMapMaxSide || height > kVXLightMapMaxSide) {
                fail("a map's sides are 1 to " + std::to_string(kVXLightMapMaxSide));
                continue;
            }
            if (std::any_of(made.begin(), made.end(),
                            [&](const tVXSkinBitmap& m) { return m.instance == instance; }) ||
                std::any_of(maps.begin(), maps.end(), [&](const tVXSkinBitmap& m) {
                    return m.instance == instance && m.group == kVXLightMapGroup;
                })) {
                fail("instance used twice");
                continue;
            }
            tVXSkinBitmap map;
            map.name = verb + " " + w[1];
            map.instance = instance;
            map.group = kVXLightMapGroup;
            map.width = width;
            map.height = height;
            map.pixels.assign(size_t(width) * height, 0xff000000u);
            if (isDay) {
                made.push_back(std::move(map));
                good.push_back(true);
                day.map = &made.back();
                day.line = line.number;
                continue;
            }
            tColour ambient, sun, sky;
            double sunDir[3], skyDir[3];
            if (!ParseColour(w[3], ambient) || !ParseColour(w[4], sun) || !ParseColour(w[6], sky)) {
                fail("a colour is not #RRGGBB");
                continue;
            }
            if (!ParseDirection(w[5], sunDir) || !ParseDirection(w[7], skyDir)) {
                fail("a direction is not x,y,z (not all zero)");
                continue;
            }
            for (uint32 y = 0; y < height; ++y) {
                for (uint32 x = 0; x < width; ++x) {
                    double a = 2.0 * (x + 0.5) / width - 1.0, b = 2.0 * (y + 0.5) / height - 1.0;
                    const double across = a * a + b * b;
                    double up = 0.0;
                    if (across > 1.0) {
                        const double s = 1.0 / std::sqrt(across);
                        a *= s;
                        b *= s;
                    } else {
                        up = std::sqrt(1.0 - across);
                    }
                    const double d = std::max(0.0, a * sunDir[0] + up * sunDir[1] + b * sunDir[2]);
                    const double e = std::max(0.0, a * skyDir[0] + up * skyDir[1] + b * skyDir[2]);
                    const tColour c{ambient.r + sun.r * d + sky.r * e, ambient.g + sun.g * d + sky.g * e,
                                    ambient.b + sun.b * d + sky.b * e};
                    map.pixels[size_t(y) * width + x] = Pixel(c);
                }
            }
            made.push_back(std::move(map));
            good.push_back(true);
            continue;
        }
        if (verb != "months") {
            fail("unknown word \"" + verb + "\"");
            continue;
        }
        if (day.map == nullptr) {
            fail("a \"months\" line belongs right after a daymap line");
            continue;
        }
        auto refuse = [&](const std::string& why) {
            fail(why);
            day.failed = true;
            good[size_t(day.map - made.data())] = false;
        };
        // months <first>[-<last>] <hour>=<colour> ...
        uint32 first = 0, last = 0;
        const size_t dash = w.size() > 1 ? w[1].find('-') : std::string::npos;
        if (w.size() < 3 || !VXParseNumber(w[1].substr(0, dash), first) ||
            (dash != std::string::npos && !VXParseNumber(w[1].substr(dash + 1), last))) {
            refuse("expected months <first>[-<last>] <hour>=<colour> ...");
            continue;
        }
        if (dash == std::string::npos)
            last = first;
        if (first > last || last > 11) {
            refuse("months are 0 (January) to 11 (December), the first not after the last");
            continue;
        }
        std::vector<tKey> keys;
        bool ok = true;
        for (size_t i = 2; i < w.size() && ok; ++i) {
            const size_t equals = w[i].find('=');
            tKey key;
            if (equals == std::string::npos || !ParseDecimal(w[i].substr(0, equals), key.hour) ||
                !ParseColour(w[i].substr(equals + 1), key.colour)) {
                refuse("a key is not <hour>=#RRGGBB: \"" + w[i] + "\"");
                ok = false;
            } else if (key.hour < 0.0 || key.hour >= 24.0 ||
                       (!keys.empty() && key.hour <= keys.back().hour)) {
                refuse("key hours rise from 0 to below 24: \"" + w[i] + "\"");
                ok = false;
            } else {
                keys.push_back(key);
            }
        }
        if (!ok)
            continue;
        bool repeated = false;
        for (uint32 m = first; m <= last; ++m)
            repeated = !day.months.insert(m).second || repeated;
        if (repeated) {
            refuse("a month is given twice");
            continue;
        }
        tVXSkinBitmap& map = *day.map;
        for (uint32 y = 0; y < map.height; ++y) {
            // The month the row stands for: rows divide the year evenly.
            const uint32 month = y * 12 / map.height;
            if (month < first || month > last)
                continue;
            for (uint32 x = 0; x < map.width; ++x)
                map.pixels[size_t(y) * map.width + x] = Pixel(AtHour(keys, 24.0 * x / map.width));
        }
    }
    finishDay();
    for (size_t i = 0; i < made.size(); ++i)
        if (good[i])
            maps.push_back(std::move(made[i]));
}
