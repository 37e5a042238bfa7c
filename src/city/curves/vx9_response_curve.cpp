#include "city/curves/vx9_response_curve.h"

#include <cmath>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "util/data/kw_variant.h"
#include "util/io/kw_stream.h"

namespace {

constexpr float kTiny = 1e-10f;

} // namespace

bool cVX9ResponseCurve::SetResponseCurveData(const std::vector<VX9Point<float>>& points) {
    mData.clear();
    mSource = points;
    if (points.empty())
        return false;
    mData.reserve(points.size());
    float previousInput = std::numeric_limits<float>::lowest();
    float previousOutput = points.front().y;
    for (const VX9Point<float>& p : points) {
        const float dy = p.y - previousOutput;
        const float dx = p.x - previousInput;
        if (std::fabs(dy) < kTiny) {
            mData.push_back({p.x, p.y, previousInput, previousOutput, 0.0f});
        } else if (dx > kTiny * dy) {
            if (dx > 0.0f) {
                mData.push_back({p.x, p.y, previousInput, previousOutput, dy / dx});
            } else {
                // A falling vertical step: dy / dx would be infinite and its product with a zero
                // distance NaN. Wherever evaluation reaches this entry it gives the output after
                // the step.
                mData.push_back({p.x, p.y, p.x, p.y, 0.0f});
            }
        }
        // Otherwise the input does not advance while the output rises: the point is dropped.
        previousInput = p.x;
        previousOutput = p.y;
    }
    return true;
}

bool cVX9ResponseCurve::SetResponseCurveData(const float* values, uint32 count) {
    std::vector<VX9Point<float>> points;
    points.reserve(count / 2);
    for (uint32 i = 0; i + 1 < count; i += 2)
        points.emplace_back(values[i], values[i + 1]);
    return SetResponseCurveData(points);
}

bool cVX9ResponseCurve::SetResponseCurveData(const cIVXProperty* property) {
    if (!property)
        return false;
    const cIKWVariant* value = property->GetPropertyValue();
    const bool floats = value && value->GetType() == (tagJNVariant::Array | tagJNVariant::Float32);
    const float* data = floats ? value->RefFloat32() : nullptr;
    return SetResponseCurveData(data, data ? value->GetCount() : 0);
}

bool cVX9ResponseCurve::SetResponseCurveData(const cKWPersistResourceKey& key, uint32 propertyId) {
    if (!QP::spRM)
        return false;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    if (!QP::spRM->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return false;
    const cIVXPropertyHolder* holder = exemplar->AsIVXPropertyHolder();
    const cIVXProperty* property = holder ? holder->GetProperty(propertyId) : nullptr;
    if (!property)
        return false;
    return SetResponseCurveData(property);
}

void cVX9ResponseCurve::GetResponseCurveData(std::vector<VX9Point<float>>& points) const {
    points.resize(mData.size());
    for (size_t i = 0; i < mData.size(); ++i)
        points[i] = {mData[i].input, mData[i].output};
}

float cVX9ResponseCurve::GetOutputValue(float x) const {
    const size_t n = mData.size();
    if (n == 0)
        return 0.0f;
    size_t lo = 0;
    size_t hi = n - 1;
    while (hi > lo) {
        const size_t mid = (lo + hi) / 2;
        if (x < mData[mid].input)
            hi = mid;
        else
            lo = mid + 1;
    }
    const ResponseCurveData& e = mData[lo];
    if (lo == 0)
        return e.output;
    if (lo == n - 1 && x >= e.input)
        return e.output;
    return e.previousOutput + e.slope * (x - e.previousInput);
}

bool cVX9ResponseCurve::GetMaxInputValue(float& value) const {
    if (mData.empty())
        return false;
    value = mData.back().input;
    return true;
}

bool cVX9ResponseCurve::Write(cIKWOStream& stream) const {
    bool ok = stream.SetUint32(static_cast<uint32>(mSource.size()));
    for (const VX9Point<float>& p : mSource) {
        ok = ok && stream.SetFloat32(p.x);
        ok = ok && stream.SetFloat32(p.y);
    }
    return ok;
}

bool cVX9ResponseCurve::Read(cIKWIStream& stream) {
    uint32 count = 0;
    if (!stream.GetUint32(count) || !stream.CheckCount(count, 8))
        return false;
    std::vector<VX9Point<float>> points(count);
    for (VX9Point<float>& p : points) {
        if (!stream.GetFloat32(p.x) || !stream.GetFloat32(p.y))
            return false;
    }
    SetResponseCurveData(points);
    return true;
}

cIKWOStream& operator<<(cIKWOStream& stream, const cVX9ResponseCurve& curve) {
    curve.Write(stream);
    return stream;
}

cIKWIStream& operator>>(cIKWIStream& stream, cVX9ResponseCurve& curve) {
    curve.Read(stream);
    return stream;
}

bool cVX9ResponseCurve::operator==(const cVX9ResponseCurve& other) const {
    if (mData.size() != other.mData.size())
        return false;
    for (size_t i = 0; i < mData.size(); ++i) {
        const ResponseCurveData& a = mData[i];
        const ResponseCurveData& b = other.mData[i];
        if (a.input != b.input || a.output != b.output || a.previousInput != b.previousInput ||
            a.previousOutput != b.previousOutput || a.slope != b.slope)
            return false;
    }
    return true;
}
