#include "render/views/vx9_polygon_clipper.h"

#include <cmath>
#include <cstring>

#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"

namespace {

template <class V> struct sPool {
    cVX9PolygonClipper<V>* spare = nullptr;
    bool initialised = false;
};

template <class V> sPool<V>& Pool() {
    static sPool<V> pool;
    return pool;
}

// Colour bytes interpolate and truncate toward zero; the other vertex types have no colour.
template <class V> void LerpColor(V&, const V&, const V&, float) {}

void LerpColor(sVF_V3F_C4UB_T2F& out, const sVF_V3F_C4UB_T2F& a, const sVF_V3F_C4UB_T2F& b, float t) {
    uint8 ca[4], cb[4], c[4];
    std::memcpy(ca, &a.color, 4);
    std::memcpy(cb, &b.color, 4);
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<uint8>(static_cast<int32>(ca[i] + t * static_cast<float>(cb[i] - ca[i])));
    std::memcpy(&out.color, c, 4);
}

template <class V> bool Finite(const V& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

template <class V> cVX9PolygonClipper<V>* cVX9PolygonClipper<V>::Allocate() {
    sPool<V>& pool = Pool<V>();
    if (!pool.initialised) {
        pool.initialised = true;
        pool.spare = new cVX9PolygonClipper;
        if (QP::spVX9 != nullptr)
            QP::spVX9->RegisterShutdownCallbackFunction(&StaticShutdown, nullptr);
    }
    if (pool.spare != nullptr) {
        cVX9PolygonClipper* c = pool.spare;
        pool.spare = nullptr;
        return c;
    }
    return new cVX9PolygonClipper;
}

template <class V> void cVX9PolygonClipper<V>::Free(cVX9PolygonClipper* clipper) {
    if (clipper == nullptr)
        return;
    sPool<V>& pool = Pool<V>();
    if (pool.spare == nullptr) {
        clipper->Reset();
        pool.spare = clipper;
    } else {
        delete clipper;
    }
}

template <class V> bool cVX9PolygonClipper<V>::StaticShutdown(void*) {
    sPool<V>& pool = Pool<V>();
    delete pool.spare;
    pool.spare = nullptr;
    return true;
}

template <class V> void cVX9PolygonClipper<V>::SetBounds(const cY3DVector3& minimum, const cY3DVector3& maximum,
                                                         bool yMode) {
    mMin = minimum;
    mMax = maximum;
    mYMode = yMode;
}

template <class V> void cVX9PolygonClipper<V>::SetVerts(const void* vertices, int32 stride, uint32 count) {
    mSource = static_cast<const uint8*>(vertices);
    mStride = stride;
    mSourceCount = count;
    if (mVertices.capacity() < 12)
        mVertices.reserve(12);
    if (mIndices.capacity() < 12)
        mIndices.reserve(12);
}

template <class V> void cVX9PolygonClipper<V>::Reset() {
    mVertices.clear();
    mIndices.clear();
    mIndexMap.clear();
    mOverflowed = false;
}

template <class V> uint32 cVX9PolygonClipper<V>::Outcode(const V& v) const {
    uint32 code = 0;
    if (v.x < mMin.x)
        code |= kBelowMinX;
    if (v.z < mMin.z)
        code |= kBelowMinZ;
    if (v.x > mMax.x)
        code |= kAboveMaxX;
    if (v.z > mMax.z)
        code |= kAboveMaxZ;
    if (v.y < mMin.y)
        code |= kBelowMinY;
    if (v.y > mMax.y)
        code |= kAboveMaxY;
    return code;
}

template <class V> const V& cVX9PolygonClipper<V>::Source(uint32 index) const {
    return *reinterpret_cast<const V*>(mSource + static_cast<ptrdiff_t>(mStride) * index);
}

template <class V> bool cVX9PolygonClipper<V>::Translate(uint32 source, uint16& out) {
    const auto found = mIndexMap.find(source);
    if (found != mIndexMap.end()) {
        out = found->second;
        return true;
    }
    if (!Append(Source(source), out))
        return false;
    mIndexMap.emplace(source, out);
    return true;
}

template <class V> bool cVX9PolygonClipper<V>::Append(const V& v, uint16& out) {
    if (mVertices.size() >= 0xFFFF) {
        mOverflowed = true;
        return false;
    }
    out = static_cast<uint16>(mVertices.size());
    mVertices.push_back(v);
    return true;
}

// Worked in double: an edge between corners near the float range is longer than a float holds, and
// its cut would come out as no number.
template <class V> V cVX9PolygonClipper<V>::Lerp(const V& a, const V& b, double t) {
    auto mix = [t](float from, float to) {
        return static_cast<float>(from + t * (static_cast<double>(to) - static_cast<double>(from)));
    };
    V out = a;
    out.x = mix(a.x, b.x);
    out.y = mix(a.y, b.y);
    out.z = mix(a.z, b.z);
    out.u = mix(a.u, b.u);
    out.v = mix(a.v, b.v);
    LerpColor(out, a, b, static_cast<float>(t));
    return out;
}

template <class V> V cVX9PolygonClipper<V>::Intersection(const V& a, const V& b, uint32 faces) const {
    double t = 0.0;
    auto consider = [&](uint32 bit, float face, float from, float to) {
        if ((faces & bit) != 0 && to != from) {
            const double f = (static_cast<double>(face) - from) / (static_cast<double>(to) - from);
            t = f > t ? f : t;
        }
    };
    consider(kBelowMinX, mMin.x, a.x, b.x);
    consider(kBelowMinY, mMin.y, a.y, b.y);
    consider(kBelowMinZ, mMin.z, a.z, b.z);
    consider(kAboveMaxX, mMax.x, a.x, b.x);
    consider(kAboveMaxY, mMax.y, a.y, b.y);
    consider(kAboveMaxZ, mMax.z, a.z, b.z);
    return Lerp(a, b, t);
}

template <class V>
void cVX9PolygonClipper<V>::ClipPass(const sCorner* in, uint32 n, uint32 bits, std::vector<sCorner>& out) const {
    out.clear();
    for (uint32 i = 0; i < n; ++i) {
        const sCorner& p = in[i];
        const sCorner& q = in[(i + 1) % n];
        const uint32 pc = p.outcode & bits, qc = q.outcode & bits;
        if (pc == 0) {
            out.push_back(p);
            if (qc != 0) {
                const V v = Intersection(q.vertex, p.vertex, qc);
                out.push_back({v, Outcode(v), -1});
            }
        } else if (qc == 0) {
            const V v = Intersection(p.vertex, q.vertex, pc);
            out.push_back({v, Outcode(v), -1});
        } else if ((pc & qc) == 0) {
            // Outside on opposite sides: both crossings, nearer first.
            float from, to, lo, hi;
            if (bits == kYBits) {
                from = p.vertex.y, to = q.vertex.y, lo = mMin.y, hi = mMax.y;
            } else if (bits == kXBits) {
                from = p.vertex.x, to = q.vertex.x, lo = mMin.x, hi = mMax.x;
            } else {
                from = p.vertex.z, to = q.vertex.z, lo = mMin.z, hi = mMax.z;
            }
            const double length = static_cast<double>(to) - from;
            double t1 = (static_cast<double>(lo) - from) / length, t2 = (static_cast<double>(hi) - from) / length;
            if (t1 > t2) {
                const double s = t1;
                t1 = t2;
                t2 = s;
            }
            const V a = Lerp(p.vertex, q.vertex, t1), b = Lerp(p.vertex, q.vertex, t2);
            out.push_back({a, Outcode(a), -1});
            out.push_back({b, Outcode(b), -1});
        }
    }
}

template <class V> void cVX9PolygonClipper<V>::EmitFan(const std::vector<sCorner>& polygon) {
    if (polygon.size() < 3)
        return;
    uint16 index[16];
    const size_t n = polygon.size() < 16 ? polygon.size() : 16;
    for (size_t k = 0; k < n; ++k) {
        const sCorner& c = polygon[k];
        const bool ok = c.source >= 0 ? Translate(static_cast<uint32>(c.source), index[k]) : Append(c.vertex, index[k]);
        if (!ok)
            return;
    }
    for (size_t k = 2; k < n; ++k) {
        mIndices.push_back(index[0]);
        mIndices.push_back(index[k - 1]);
        mIndices.push_back(index[k]);
    }
}

template <class V> void cVX9PolygonClipper<V>::AddPrimitive(const uint16* indices, uint32 start, uint32 count) {
    for (uint32 i = 0; i + 2 < count; i += 3) {
        uint32 s[3];
        bool inRange = true;
        for (uint32 k = 0; k < 3; ++k) {
            s[k] = indices != nullptr ? indices[start + i + k] : start + i + k;
            inRange = inRange && s[k] < mSourceCount;
        }
        if (!inRange)
            continue; // a triangle naming vertices the caller does not have
        const V* v[3] = {&Source(s[0]), &Source(s[1]), &Source(s[2])};
        if (!Finite(*v[0]) || !Finite(*v[1]) || !Finite(*v[2]))
            continue; // no part of it lies anywhere, so none lies in the box
        const uint32 c[3] = {Outcode(*v[0]), Outcode(*v[1]), Outcode(*v[2])};
        if ((c[0] & c[1] & c[2]) != 0)
            continue;
        if ((c[0] | c[1] | c[2]) == 0) {
            uint16 out[3];
            if (Translate(s[0], out[0]) && Translate(s[1], out[1]) && Translate(s[2], out[2]))
                mIndices.insert(mIndices.end(), out, out + 3);
            continue;
        }
        const sCorner triangle[3] = {{*v[0], c[0], static_cast<int32>(s[0])},
                                     {*v[1], c[1], static_cast<int32>(s[1])},
                                     {*v[2], c[2], static_cast<int32>(s[2])}};
        if (mYMode) {
            ClipPass(triangle, 3, kYBits, mPassA);
            EmitFan(mPassA);
        } else {
            ClipPass(triangle, 3, kXBits, mPassA);
            ClipPass(mPassA.data(), static_cast<uint32>(mPassA.size()), kZBits, mPassB);
            EmitFan(mPassB);
        }
    }
}

template <class V>
uint32 cVX9PolygonClipper<V>::AddPrimitives(cY3DPrimitiveData* primitives, const uint16* indices, uint32 count) {
    uint32 kept = 0;
    for (uint32 i = 0; i < count; ++i) {
        cY3DPrimitiveData record = primitives[i];
        const uint32 start = record.first, n = record.count;
        record.first = static_cast<uint32>(mIndices.size());
        AddPrimitive(indices, start, n);
        record.count = static_cast<uint32>(mIndices.size()) - record.first;
        if (record.count != 0)
            primitives[kept++] = record;
    }
    return kept;
}

template <class V> uint32 cVX9PolygonClipper<V>::MoveTo(std::vector<uint8>& vertexBytes, std::vector<uint16>& indices) {
    vertexBytes.resize(mVertices.size() * sizeof(V));
    if (!mVertices.empty())
        std::memcpy(vertexBytes.data(), mVertices.data(), vertexBytes.size());
    mIndices.swap(indices);
    return static_cast<uint32>(mVertices.size());
}

template class cVX9PolygonClipper<sVF_V3F_T2F>;
template class cVX9PolygonClipper<sVF_V3F_C4UB_T2F>;
