#include "tools/data_packer/shape_files.h"

#include <algorithm>
#include <cstring>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/core/dravo_host.h"
#include "imagelib/core/dravo_library.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_writer.h"
#include "tools/data_packer/source_files.h"
#include "tools/data_packer/source_text.h"
#include "util/io/jn_file.h"

namespace fs = std::filesystem;

namespace {

struct tPixelForm {
    const char* name;
    int32 storedBits, alpha, red, green, blue, packing;
};

constexpr tPixelForm kForms[] = {
    {"8888", 32, 8, 8, 8, 8, kShapePlain}, {"888", 24, 0, 8, 8, 8, kShapePlain},
    {"565", 16, 0, 5, 6, 5, kShapePlain},  {"1555", 15, 1, 5, 5, 5, kShapePlain},
    {"4444", 16, 4, 4, 4, 4, kShapePlain}, {"dxt1", 32, 0, 8, 8, 8, kShapeDxt},
    {"dxt3", 32, 8, 8, 8, 8, kShapeDxt},   {"dxt5", 32, 3, 8, 8, 8, kShapeDxt},
    {"ref", 32, 8, 8, 8, 8, kShapeRef},
};

struct tPicture {
    FSHINFO info{};
    std::vector<ARGB> pixels;
};

// Decodes a PNG file into 32-bit pixels; false with the library's reason.
bool ReadPng(const fs::path& path, tPicture& out, std::string& why) {
    cJNFile file(path.string().c_str());
    file.AddRef();
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead)) {
        why = "cannot be opened";
        return false;
    }
    DRAVO_setmodule(kDravoFormatPNG);
    GINSTANCE* instance = nullptr;
    bool ok = DRAVO_open(&instance, &file, nullptr, 0) > 0;
    GINFO* info = ok ? DRAVO_info(instance, 0) : nullptr;
    ok = info != nullptr;
    if (ok) {
        const int64 count = int64(info->width) * info->height;
        std::vector<uint8> raw(size_t(DravoRowBytes(*info) * info->height));
        ok = DRAVO_read(instance, info, raw.data(), int32(DravoRowBytes(*info))) != 0;
        if (ok) {
            out.pixels.resize(size_t(count));
            for (int64 i = 0; i < count; ++i)
                out.pixels[size_t(i)] = info->bitsPerPixel == 8 ? info->palette[raw[size_t(i)]]
                                                                : reinterpret_cast<const ARGB*>(raw.data())[i];
            out.info.base.width = info->width;
            out.info.base.height = info->height;
        }
        gfree(info);
    }
    if (!ok)
        why = DRAVO_lasterror()[0] != '\0' ? DRAVO_lasterror() : "is no PNG picture this packer can read";
    if (instance != nullptr)
        DRAVO_close(instance);
    file.Close();
    return ok;
}

// The next mipmap level: each pixel the mean of the 2 x 2 pixels above it (edge pixels repeated).
tPicture HalfOf(const tPicture& p) {
    tPicture half;
    const int32 w = p.info.base.width, h = p.info.base.height;
    const int32 hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    half.info.base.width = hw;
    half.info.base.height = hh;
    half.pixels.resize(size_t(hw) * hh);
    for (int32 y = 0; y < hh; ++y)
        for (int32 x = 0; x < hw; ++x) {
            uint32 sum[4] = {};
            for (int32 dy = 0; dy < 2; ++dy)
                for (int32 dx = 0; dx < 2; ++dx) {
                    const ARGB& q = p.pixels[size_t(std::min(2 * y + dy, h - 1)) * w + std::min(2 * x + dx, w - 1)];
                    sum[0] += q.a, sum[1] += q.r, sum[2] += q.g, sum[3] += q.b;
                }
            half.pixels[size_t(y) * hw + x] =
                ARGB{uint8((sum[0] + 2) / 4), uint8((sum[1] + 2) / 4), uint8((sum[2] + 2) / 4), uint8((sum[3] + 2) / 4)};
        }
    return half;
}

void Describe(tPicture& p, const tPixelForm& form, const std::string& name) {
    GINFO& info = p.info.base;
    std::memcpy(info.code, kShapeMagic, 4);
    info.size = kShapeInfoSize;
    info.version = kDravoVersion;
    info.bitsPerPixel = 32;
    info.storedBits = form.storedBits;
    info.alphaBits = form.alpha;
    info.redBits = form.red;
    info.greenBits = form.green;
    info.blueBits = form.blue;
    info.packing = form.packing;
    info.quality = 100;
    std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
}

} // namespace

void VXMakeShapeFiles(const fs::path& sources, std::vector<tVXShapeFile>& files, std::vector<tVXPackError>& errors) {
    const fs::path root = sources / "shapes";
    const std::vector<fs::path> folders =
        VXListSources(sources, root, ".fsh", true, eVXSourceEntry::kFolder, errors);
    if (folders.empty())
        return;
    // The image library's modules are chosen and called under its one lock.
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    for (const fs::path& folder : folders) {
        const std::string relative = folder.lexically_relative(sources).generic_string();
        const tPixelForm* form = &kForms[0];
        bool mipmaps = false;
        // A format file that cannot be looked up is read all the same, and reported as unreadable.
        std::error_code formatError;
        if (fs::exists(folder / "format", formatError) || formatError) {
            std::vector<tVXSourceLine> lines;
            const std::string formatFile = relative + "/format";
            if (!VXReadSourceLines((folder / "format").string(), lines))
                errors.push_back({formatFile, 0, "cannot be read"});
            for (const tVXSourceLine& line : lines) {
                std::string name, value;
                if (!VXSplitEntry(line.text, name, value)) {
                    errors.push_back({formatFile, line.number, "expected name=value"});
                } else if (name == "pixels") {
                    const auto found = std::find_if(std::begin(kForms), std::end(kForms),
                                                    [&](const tPixelForm& f) { return value == f.name; });
                    if (found == std::end(kForms))
                        errors.push_back({formatFile, line.number, "unknown pixels \"" + value + "\""});
                    else
                        form = found;
                } else if (name == "mipmaps" && (value == "yes" || value == "no")) {
                    mipmaps = value == "yes";
                } else {
                    errors.push_back({formatFile, line.number, "unknown entry \"" + line.text + "\""});
                }
            }
        }
        const std::vector<fs::path> pngs =
            VXListSources(sources, folder, ".png", false, eVXSourceEntry::kFile, errors);
        if (pngs.empty()) {
            errors.push_back({relative, 0, "a shape folder without PNG pictures"});
            continue;
        }
        std::vector<tPicture> frames;
        for (const fs::path& png : pngs) {
            tPicture picture;
            std::string why;
            if (!ReadPng(png, picture, why)) {
                errors.push_back({png.lexically_relative(sources).generic_string(), 0, why});
                continue;
            }
            const std::string name = png.stem().string();
            Describe(picture, *form, name);
            frames.push_back(picture);
            for (int32 level = 1; mipmaps && level < 15 && (frames.back().info.base.width > 1 || frames.back().info.base.height > 1);
                 ++level) {
                tPicture next = HalfOf(frames.back());
                char levelName[600];
                std::snprintf(levelName, sizeof levelName, "%s_mm%02d", name.c_str(), level);
                Describe(next, *form, levelName);
                frames.push_back(next);
            }
        }
        if (frames.size() == 0)
            continue;
        ShapeList list(frames.size());
        bool packed = true;
        for (size_t i = 0; i < frames.size() && packed; ++i)
            packed = SHPWSetFrame(list, &frames[i].info.base, frames[i].pixels.data(),
                                  frames[i].info.base.width * 4, int32(i));
        tVXShapeFile out;
        out.name = folder.lexically_relative(root).generic_string();
        if (!packed || !SHPWWriteBytes(list, out.bytes)) {
            errors.push_back({relative, 0, std::string("cannot be packed: ") + DRAVO_lasterror()});
            continue;
        }
        files.push_back(std::move(out));
    }
}
