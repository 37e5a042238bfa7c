#include "tools/data_packer/starter_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "imagelib/core/dravo_frame.h"
#include "imagelib/factory/dravo_module_lock.h"
#include "imagelib/shapes/shape_format.h"
#include "imagelib/shapes/shape_writer.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_model_record_writer.h"
#include "model3d/resources/y3d_res_model.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "tools/data_packer/source_files.h"
#include "tools/data_packer/source_text.h"

namespace fs = std::filesystem;

namespace {

struct tPoint {
    float x, y, z;
};

tPoint Minus(const tPoint& a, const tPoint& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
tPoint Cross(const tPoint& a, const tPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const tPoint& a, const tPoint& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct tModelVertex {
    float x, y, z, u, v;
};

// Coordinates beyond this many metres are refused: no starter model is larger than a city block.
constexpr float kLargestCoordinate = 1000.0f;
// The brightness of texture column 0; column 15 is full brightness.
constexpr float kDarkest = 0.4f;

// The brightness column of a face of the given (not normalised) normal, lit by a fixed sun high in
// the sky over the viewer's right shoulder.
uint32 ShadeColumn(const tPoint& normal) {
    const tPoint sun{0.35f, 0.85f, 0.4f};
    const float length = std::sqrt(Dot(normal, normal)) * std::sqrt(Dot(sun, sun));
    const float lit = length > 0 ? std::max(0.0f, Dot(normal, sun) / length) : 0.0f;
    const float brightness = 0.45f + 0.55f * lit;
    const float column = (brightness - kDarkest) / (1.0f - kDarkest) * float(kVXStarterTextureSide - 1);
    return uint32(std::clamp(std::lround(column), 0L, long(kVXStarterTextureSide - 1)));
}

class cMeshBuilder {
public:
    // A flat face of three or four corners in order around it, in the colour row `row`. Its
    // winding is turned, when needed, so that it is counter-clockwise seen from outside the solid
    // whose centre is `inside`.
    void Face(std::vector<tPoint> corners, uint32 row, const tPoint& inside) {
        tPoint normal = Cross(Minus(corners[1], corners[0]), Minus(corners[2], corners[0]));
        tPoint middle{0, 0, 0};
        for (const tPoint& c : corners)
            middle = {middle.x + c.x / float(corners.size()), middle.y + c.y / float(corners.size()),
                      middle.z + c.z / float(corners.size())};
        if (Dot(normal, Minus(middle, inside)) < 0) {
            std::reverse(corners.begin(), corners.end());
            normal = {-normal.x, -normal.y, -normal.z};
        }
        const float side = float(kVXStarterTextureSide);
        const float u = (float(ShadeColumn(normal)) + 0.5f) / side;
        const float v = (float(row) + 0.5f) / side;
        const uint32 first = uint32(vertices.size());
        for (const tPoint& c : corners)
            vertices.push_back({c.x, c.y, c.z, u, v});
        for (uint32 i = 1; i + 1 < corners.size(); ++i)
            indices.insert(indices.end(), {first, first + i, first + i + 1});
    }

    void Box(const tPoint& a, const tPoint& b, uint32 row) {
        const tPoint inside{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        auto p = [&](bool x, bool y, bool z) { return tPoint{x ? b.x : a.x, y ? b.y : a.y, z ? b.z : a.z}; };
        for (bool high : {false, true}) {
            Face({p(high, 0, 0), p(high, 1, 0), p(high, 1, 1), p(high, 0, 1)}, row, inside);
            Face({p(0, high, 0), p(1, high, 0), p(1, high, 1), p(0, high, 1)}, row, inside);
            Face({p(0, 0, high), p(1, 0, high), p(1, 1, high), p(0, 1, high)}, row, inside);
        }
    }

    // The ridge runs along x at the top, half-way across z.
    void Gable(const tPoint& a, const tPoint& b, uint32 row) {
        const float mz = (a.z + b.z) / 2;
        const tPoint inside{(a.x + b.x) / 2, a.y + (b.y - a.y) / 3, mz};
        const tPoint r0{a.x, b.y, mz}, r1{b.x, b.y, mz};
        Face({{a.x, a.y, a.z}, {b.x, a.y, a.z}, r1, r0}, row, inside);
        Face({{a.x, a.y, b.z}, {b.x, a.y, b.z}, r1, r0}, row, inside);
        Face({{a.x, a.y, a.z}, {a.x, a.y, b.z}, r0}, row, inside);
        Face({{b.x, a.y, a.z}, {b.x, a.y, b.z}, r1}, row, inside);
        Face({{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}, row, inside);
    }

    void Pyramid(const tPoint& a, const tPoint& b, uint32 row) {
        const tPoint apex{(a.x + b.x) / 2, b.y, (a.z + b.z) / 2};
        const tPoint inside{apex.x, a.y + (b.y - a.y) / 4, apex.z};
        const tPoint base[4] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}};
        for (int i = 0; i < 4; ++i)
            Face({base[i], base[(i + 1) % 4], apex}, row, inside);
        Face({base[0], base[1], base[2], base[3]}, row, inside);
    }

    std::vector<tModelVertex> vertices;
    std::vector<uint32> indices;
};

bool ParseCoordinate(const std::string& text, float& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value) &&
           std::fabs(value) <= kLargestCoordinate;
}

struct tDescription {
    uint32 model = 0;
    uint32 texture = 0;
    uint32 modelLine = 0;
    uint32 textureLine = 0;
    uint32 group = kVXStarterModelGroup;
    uint32 groupLine = 0;
    std::vector<uint32> colours; // 0xRRGGBB, one a texture row
    cMeshBuilder mesh;
};

// Parses one description; false after reporting its first fault.
bool ParseDescription(const fs::path& path, const std::string& file, tDescription& out,
                      std::vector<tVXPackError>& errors) {
    std::vector<tVXSourceLine> lines;
    if (!VXReadSourceLines(path.string(), lines)) {
        errors.push_back({file, 0, "cannot be read"});
        return false;
    }
    std::map<std::string, uint32> colourRows;
    for (const tVXSourceLine& line : lines) {
        auto fail = [&](const std::string& message) {
            errors.push_back({file, line.number, message});
            return false;
        };
        std::istringstream words(line.text);
        std::string word;
        words >> word;
        std::string name, value;
        if (word == "box" || word == "gable" || word == "pyramid") {
            std::string colour;
            words >> colour;
            const auto row = colourRows.find(colour);
            if (row == colourRows.end())
                return fail("the colour \"" + colour + "\" is not named by a colour line before it");
            float c[6];
            std::string number;
            for (float& f : c)
                if (!(words >> number) || !ParseCoordinate(number, f))
                    return fail("expected " + word + " <colour> x0 y0 z0 x1 y1 z1, numbers within " +
                                std::to_string(int(kLargestCoordinate)) + " metres");
            if (words >> number)
                return fail("more than six numbers after the colour");
            if (!(c[0] < c[3] && c[1] < c[4] && c[2] < c[5]))
                return fail("the second corner must lie above the first on every axis");
            const tPoint a{c[0], c[1], c[2]}, b{c[3], c[4], c[5]};
            if (word == "box")
                out.mesh.Box(a, b, row->second);
            else if (word == "gable")
                out.mesh.Gable(a, b, row->second);
            else
                out.mesh.Pyramid(a, b, row->second);
        } else if (word == "colour") {
            uint32 rgb = 0;
            if (!VXSplitEntry(line.text.substr(6), name, value) || name.empty() ||
                name.find_first_of(" \t") != std::string::npos || !VXParseNumber(value, rgb) ||
                rgb > 0xFFFFFF)
                return fail("expected colour <name>=0xRRGGBB");
            if (colourRows.count(name))
                return fail("the colour \"" + name + "\" is named twice");
            if (out.colours.size() == kVXStarterTextureSide)
                return fail("more than " + std::to_string(kVXStarterTextureSide) + " colours");
            colourRows[name] = uint32(out.colours.size());
            out.colours.push_back(rgb);
        } else if (VXSplitEntry(line.text, name, value) && name == "group") {
            uint32 group = 0;
            if (!VXParseNumber(value, group) || group == 0)
                return fail("expected group=<group from 1>");
            if (out.groupLine)
                return fail("group= is given twice (also at line " + std::to_string(out.groupLine) + ")");
            out.group = group;
            out.groupLine = line.number;
        } else if (VXSplitEntry(line.text, name, value) && (name == "model" || name == "texture")) {
            uint32 instance = 0;
            if (!VXParseNumber(value, instance) || instance == 0)
                return fail("expected " + name + "=<instance from 1>");
            // A second line would replace the first without a word.
            if (const uint32 given = name == "model" ? out.modelLine : out.textureLine)
                return fail(name + "= is given twice (also at line " + std::to_string(given) + ")");
            (name == "model" ? out.model : out.texture) = instance;
            (name == "model" ? out.modelLine : out.textureLine) = line.number;
        } else {
            return fail("unknown line; the lines are model=, texture=, group=, colour, box, gable and pyramid");
        }
    }
    if (out.model == 0 || out.texture == 0)
        return errors.push_back({file, 0, "the description needs model=<instance> and texture=<instance>"}),
               false;
    if (out.mesh.vertices.empty())
        return errors.push_back({file, 0, "the description has no solids"}), false;
    if (out.mesh.vertices.size() > 0xFFFF)
        return errors.push_back({file, 0, "too many solids: a model holds at most 65535 vertices"}), false;
    // The index block counts its entries in 16 bits as well; a box takes 36 of them.
    if (out.mesh.indices.size() > 0xFFFF)
        return errors.push_back({file, 0, "too many solids: a model holds at most 65535 indices"}), false;
    return true;
}

// A 16 x 16 shape-file texture of 32-bit texels, rows from the top.
bool WriteTexture(const std::vector<ARGB>& pixels, const std::string& name, std::vector<uint8>& bytes) {
    constexpr uint32 side = kVXStarterTextureSide;
    FSHINFO frame{};
    GINFO& info = frame.base;
    std::memcpy(info.code, kShapeMagic, 4);
    info.size = kShapeInfoSize;
    info.version = kDravoVersion;
    info.width = int32(side);
    info.height = int32(side);
    info.bitsPerPixel = 32;
    info.storedBits = 32;
    info.alphaBits = info.redBits = info.greenBits = info.blueBits = 8;
    info.packing = kShapePlain;
    info.quality = 100;
    std::snprintf(info.name, sizeof info.name, "%.4s", name.c_str());
    ShapeList list(1);
    std::lock_guard<std::recursive_mutex> lock(DravoModuleLock());
    return SHPWSetFrame(list, &info, pixels.data(), int32(side * 4), 0) && SHPWWriteBytes(list, bytes);
}

// The 16 x 16 colour table: one row a colour, one column a brightness; unused rows black.
bool MakeTexture(const tDescription& d, const std::string& name, std::vector<uint8>& bytes) {
    constexpr uint32 side = kVXStarterTextureSide;
    std::vector<ARGB> pixels(side * side, ARGB{0xFF, 0, 0, 0});
    for (uint32 row = 0; row < d.colours.size(); ++row)
        for (uint32 column = 0; column < side; ++column) {
            const float k = kDarkest + (1.0f - kDarkest) * float(column) / float(side - 1);
            auto channel = [&](uint32 shift) {
                return uint8(std::lround(float((d.colours[row] >> shift) & 0xFF) * k));
            };
            pixels[row * side + column] = ARGB{0xFF, channel(16), channel(8), channel(0)};
        }
    return WriteTexture(pixels, name, bytes);
}

// What a model whose texture is found nowhere draws with: a checker of two greys in squares of
// four texels, plain enough not to pass for a picture of its own.
bool MakeFallbackTexture(std::vector<uint8>& bytes) {
    constexpr uint32 side = kVXStarterTextureSide;
    std::vector<ARGB> pixels(side * side);
    for (uint32 y = 0; y < side; ++y)
        for (uint32 x = 0; x < side; ++x) {
            const uint8 grey = ((x / 4 + y / 4) % 2) != 0 ? kVXFallbackTextureDark : kVXFallbackTextureLight;
            pixels[y * side + x] = ARGB{0xFF, grey, grey, grey};
        }
    return WriteTexture(pixels, "miss", bytes);
}

std::vector<uint8> MakeModel(const tDescription& d, const std::string& name) {
    cY3DModelRecordWriter writer;
    writer.AddVertices(kGDVertexFormatV3F_T2F, d.mesh.vertices.data(), uint16(d.mesh.vertices.size()));
    // Every index fits 16 bits: the vertex count was checked.
    writer.AddIndices(std::vector<uint16>(d.mesh.indices.begin(), d.mesh.indices.end()));
    writer.AddPrimitives({{kGDPrimTriangleList, 0, uint32(d.mesh.indices.size())}});
    cY3DResMaterial material;
    material.renderFlags = 0x2A; // depth test, back faces culled, textured
    material.alphaFunc = kGDTestGreater;
    material.depthFunc = kGDTestLessEqual;
    material.blendSource = kGDBlendOne;
    material.blendDest = kGDBlendZero;
    material.alphaRef = 0x8000;
    material.stageCount = 1;
    material.stages[0].textureId = d.texture;
    material.stages[0].name = name;
    // Each face samples one texel's centre: nearest filtering keeps the colours exact.
    material.stages[0].magFilter = kGDTexNearest;
    material.stages[0].minFilter = kGDTexNearest;
    writer.AddMaterial(material);
    writer.AddMesh(name, {{0, 0, 0, 0}});
    return writer.Bytes();
}

} // namespace

void VXMakeStarterModels(const fs::path& sources, std::vector<tVXPackedRecord>& records,
                         std::vector<tVXPackError>& errors) {
    const fs::path root = sources / "models";
    const std::vector<fs::path> files = VXListSources(sources, root, ".model", false, eVXSourceEntry::kFile, errors);
    if (files.empty())
        return;
    std::map<std::pair<uint32, uint32>, std::string> modelOwners, textureOwners;
    for (const fs::path& path : files) {
        const std::string file = path.lexically_relative(sources).generic_string();
        const std::string name = path.stem().string();
        tDescription d;
        if (!ParseDescription(path, file, d, errors))
            continue;
        if (!modelOwners.emplace(std::pair(d.group, d.model), file).second) {
            errors.push_back({file, d.modelLine,
                              "the model instance is also used by " + modelOwners[std::pair(d.group, d.model)]});
            continue;
        }
        if (!textureOwners.emplace(std::pair(d.group, d.texture), file).second) {
            errors.push_back({file, d.textureLine, "the texture instance is also used by " +
                                                       textureOwners[std::pair(d.group, d.texture)]});
            continue;
        }
        std::vector<uint8> texture;
        if (!MakeTexture(d, name, texture)) {
            errors.push_back({file, 0, std::string("the texture cannot be packed: ") + DRAVO_lasterror()});
            continue;
        }
        records.push_back({kY3DResModelType, d.group, d.model, MakeModel(d, name)});
        records.push_back({kY3DFSHTextureType, d.group, d.texture, std::move(texture)});
    }
    std::vector<uint8> fallback;
    if (!MakeFallbackTexture(fallback)) {
        errors.push_back({"models", 0, std::string("the fallback texture cannot be packed: ") + DRAVO_lasterror()});
        return;
    }
    records.push_back({kY3DFSHTextureType, kY3DDefaultTextureGroup, kY3DFallbackTextureID, std::move(fallback)});
}
