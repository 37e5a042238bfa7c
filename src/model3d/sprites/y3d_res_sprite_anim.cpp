#include "model3d/sprites/y3d_res_sprite_anim.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "framework/object/game_class_ids.h"
#include "model3d/sprites/y3d_model_instance_animated_sprite.h"
#include "persist/records/kw_persist_db_serial_record.h"

namespace {

// The width of a terrain cell in pixels at each zoom: frames drawn for a closer zoom shrink by
// these ratios when a farther zoom shares its table.
constexpr float kCellPixelWidth[kY3DSpriteZoomCount] = {8, 16, 32, 73, 146};
constexpr uint32 kTableHeaderBytes = 32;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The count of steps of 2π / divisions inside [start, end], at least 1.
uint32 StepCount(float start, float end, uint32 divisions) {
    const double steps = std::floor(0.1 + double(end - start) / (double(kTwoPi) / divisions)) + 1.0;
    if (!(steps >= 1.0))
        return 1;
    return steps > 65535.0 ? 65535u : static_cast<uint32>(steps);
}

int64 Nearest(double x) {
    if (!std::isfinite(x))
        return 0;
    x = std::nearbyint(x);
    return x > 1e15 ? int64(1e15) : (x < -1e15 ? int64(-1e15) : int64(x));
}

template <class T> bool Answer(T* self, cIKWPersistResource* base, uint32 own, uint32 iid, void** out) {
    if (iid == own) {
        *out = self;
        base->AddRef();
        return true;
    }
    return false;
}

} // namespace

bool cY3DResSpriteAnim::QueryInterface(uint32 iid, void** out) {
    return Answer(this, this, kIY3DResSpriteAnimIID, iid, out) ||
           cKWPersistResource::QueryInterface(iid, out);
}

bool cY3DResSpriteAnim::GetModelInstance(cIY3DModelInstanceAnimated** out) const {
    *out = nullptr;
    auto* sprite = new cY3DModelInstanceAnimatedSprite();
    if (sprite == nullptr)
        return false; // the heap is exhausted (the class's operator new answers null)
    sprite->AddRef();
    if (!sprite->LoadSpriteResource(*this)) {
        sprite->Release();
        return false;
    }
    *out = sprite;
    return true;
}

bool cY3DResSpriteAnim::Read(cIKWPersistDBSerialRecord& record) {
    cY3DSpriteAnimData d;
    uint32 tag = 0;
    bool ok = record.GetFieldUint32(tag) && tag == kY3DResSpriteAnimType &&
              record.GetFieldUint32(d.textureType) && record.GetFieldUint32(d.textureGroup) &&
              record.GetFieldUint32(d.textureInstance) && record.GetFieldUint32(d.tableType) &&
              record.GetFieldUint32(d.tableGroup);
    const uint32 own = GetInstance();
    for (uint32 z = 0; ok && z < kY3DSpriteZoomCount; ++z) {
        uint32 instance = 0;
        ok = record.GetFieldUint32(instance);
        // Sprites are not drawn at the two farthest zooms; a value below the record's own instance
        // counts from it.
        if (z < 2)
            instance = 0;
        d.tableInstance[z] = instance < own ? instance + own : instance;
    }
    ok = ok && record.GetFieldUint32(d.frameCount);
    if (!ok)
        return false;

    bool any = false;
    uint32 top = kY3DSpriteZoomCount - 1;
    for (int32 z = kY3DSpriteZoomCount - 1; z >= 0; --z) {
        any = any || d.tableInstance[z] != 0;
        if (z == int32(kY3DSpriteZoomCount) - 1 || d.tableInstance[z] != d.tableInstance[top]) {
            top = uint32(z);
            d.scale[z] = 1.0f;
        } else {
            d.scale[z] = kCellPixelWidth[z] / kCellPixelWidth[top];
        }
    }
    if (!any)
        return false;
    if (d.tableInstance[kY3DSpriteZoomCount - 1] == own) {
        bool run = false;
        uint32 runInstance = 0, runZoom = 0;
        for (uint32 z = 0; z < kY3DSpriteZoomCount; ++z) {
            if (d.tableInstance[z] != own) {
                run = true;
                runInstance = d.tableInstance[z];
                runZoom = z;
            } else if (run) {
                d.tableInstance[z] = runInstance;
                d.scale[z] = kCellPixelWidth[z] / kCellPixelWidth[runZoom];
            }
        }
    }
    mData = d;
    return true;
}

bool cY3DResSpriteAnimTable::QueryInterface(uint32 iid, void** out) {
    return Answer(this, this, kIY3DResSpriteAnimTableIID, iid, out) ||
           cKWPersistResource::QueryInterface(iid, out);
}

bool cY3DResSpriteAnimTable::Read(cIKWPersistDBSerialRecord& record) {
    uint32 tag = 0;
    const uint32 size = record.GetSize();
    if (size <= 4 || !record.GetFieldUint32(tag) || tag != kY3DResSpriteAnimTableType)
        return false;
    const uint32 rest = size - 4;
    if (rest < kTableHeaderBytes)
        return false;
    std::vector<uint8> bytes(rest);
    if (!record.GetFieldVoid(bytes.data(), rest))
        return false;
    const uint32 count = load_le32(bytes.data() + 28);
    // The entries fill the record exactly; a table without entries or directions answers nothing.
    if (count == 0 || uint64(count) * 8 + kTableHeaderBytes != rest)
        return false;
    cY3DSpriteTableData d;
    auto f32 = [&](size_t at) {
        const uint32 word = load_le32(bytes.data() + at);
        float v;
        std::memcpy(&v, &word, 4);
        return v;
    };
    d.headingCount = load_le32(bytes.data());
    d.elevationDivisions = load_le32(bytes.data() + 4);
    d.thirdDivisions = load_le32(bytes.data() + 8);
    d.elevationStart = f32(12);
    d.elevationEnd = f32(16);
    d.thirdStart = f32(20);
    d.thirdEnd = f32(24);
    if (d.headingCount == 0 || d.elevationDivisions == 0 || d.thirdDivisions == 0 ||
        !std::isfinite(d.elevationStart) || !std::isfinite(d.elevationEnd) || !std::isfinite(d.thirdStart) ||
        !std::isfinite(d.thirdEnd))
        return false;
    d.entries.resize(count);
    std::memcpy(d.entries.data(), bytes.data() + kTableHeaderBytes, size_t(count) * 8);
    mData = std::move(d);
    return true;
}

const cY3DSpriteTableEntry& cY3DResSpriteAnimTable::Lookup(float facingX, float facingY, float facingZ,
                                                           uint32 rotation) const {
    const cY3DSpriteTableData& d = mData;
    const uint32 nE = StepCount(d.elevationStart, d.elevationEnd, d.elevationDivisions);
    const uint32 nT = StepCount(d.thirdStart, d.thirdEnd, d.thirdDivisions);
    const double pi = std::numbers::pi;
    const double a = std::asin(std::fmax(-1.0, std::fmin(1.0, double(facingY))));
    const double b = std::atan2(double(facingZ), double(facingX));
    int64 i = Nearest((a + pi - d.elevationStart) * nE / (2 * pi)) % int64(nE);
    if (i < 0)
        i += nE;
    // The heading less the view's quarter turns, taken round the circle: b is at least -π and the
    // turn at most 3π/2, so adding a single turn is not always enough.
    double c = b - double(rotation % 4) * pi / 2;
    while (c < 0)
        c += 2 * pi;
    int64 j = Nearest(c * d.headingCount / (2 * pi));
    if (j >= int64(d.headingCount))
        j %= int64(d.headingCount);
    const uint64 entry = uint64(j) * nE * nT + uint64(i) * nT;
    return d.entries[entry < d.entries.size() ? entry : d.entries.size() - 1];
}

cY3DSpriteFrameRect Y3DSpriteFrameRect(const cY3DSpriteTableEntry& e, uint32 frame) {
    cY3DSpriteFrameRect r{e.page, e.x, e.y};
    const int64 side = int64(1) << (e.sizeShift < 16 ? e.sizeShift : 16);
    const int64 w = std::abs(int32(e.width));
    const int64 h = std::abs(int32(e.height));
    if (frame == 0 || w == 0 || h == 0 || w > side || h > side)
        return r;
    int64 x = e.x, y = e.y, page = e.page;
    int64 d = int64(frame) * w;
    int64 span = 0;
    if (x + d > side - w) {
        d -= ((side - x) / w) * w;
        y += h;
        if (y > side - h) {
            ++page;
            y = 0;
        }
        span = w * (side / w);
        x = 0;
        while (d > side - w) {
            y += h;
            d -= span;
            if (y > side - h) {
                ++page;
                y = 0;
            }
        }
    }
    x += d;
    r.page = static_cast<uint32>(page);
    r.x = static_cast<uint32>(x);
    r.y = static_cast<uint32>(y);
    return r;
}

bool cY3DResSpriteAnimFactory::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    cKWPersistResource* made = nullptr;
    if (type == kY3DResSpriteAnimType)
        made = new cY3DResSpriteAnim();
    else if (type == kY3DResSpriteAnimTableType)
        made = new cY3DResSpriteAnimTable();
    else
        return false;
    made->AddRef();
    const bool ok = made->QueryInterface(iid, out);
    made->Release();
    if (!ok)
        *out = nullptr;
    return ok;
}

bool cY3DResSpriteAnimFactory::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    if (auto* anim = dynamic_cast<cY3DResSpriteAnim*>(&resource);
        anim && resource.GetType() == kY3DResSpriteAnimType)
        return anim->Read(record);
    if (auto* table = dynamic_cast<cY3DResSpriteAnimTable*>(&resource);
        table && resource.GetType() == kY3DResSpriteAnimTableType)
        return table->Read(record);
    return false;
}

bool cY3DResSpriteAnimFactory::SerialWrite(cIKWPersistResource&, cIKWPersistDBSerialRecord&) {
    return false;
}

cIKWUnknown* KWCOM_CreatecY3DResSpriteAnimFactory() {
    return static_cast<cIKWPersistResourceFactory*>(new cY3DResSpriteAnimFactory());
}

uint32 KWCOM_cY3DResSpriteAnimFactoryCLSID() {
    return kY3DResSpriteAnimFactoryCLSID;
}
