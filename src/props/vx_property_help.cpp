#include "props/vx_property_help.h"

#include "ground/auto_ref_count.h"
#include "props/vx_property.h"
#include "props/vx_property_holder.h"

namespace {

using T = tagJNVariant;

const cIKWVariant* ValueOf(const cIVXPropertyHolder* holder, uint32 id) {
    if (!holder)
        return nullptr;
    const cIVXProperty* p = holder->GetProperty(id);
    return p ? p->GetPropertyValue() : nullptr;
}

// Only the scalars from bool to the text character convert, by the variant's rules: arrays (text
// among them), empty values, pointers and objects are no numbers (the variant itself would make a
// pointer's or an object's address into one).
template <typename tOut, typename tGet>
bool Scalar(const cIVXPropertyHolder* holder, uint32 id, tOut& out, tGet get) {
    const cIKWVariant* v = ValueOf(holder, id);
    if (!v || v->GetType() < T::Bool || v->GetType() > T::JNChar)
        return false;
    return (v->*get)(out);
}

template <typename tElem>
bool Vector(const cIVXPropertyHolder* holder, uint32 id, std::vector<tElem>& out, uint16 element,
            const void* buffer) {
    const cIKWVariant* v = ValueOf(holder, id);
    if (!v)
        return false;
    std::vector<tElem> values;
    bool ok = true;
    if (v->GetType() & T::Array) {
        ok = v->GetType() == (T::Array | element) && (buffer || v->GetCount() == 0);
        if (ok) {
            const auto* elements = static_cast<const tElem*>(buffer);
            values.assign(elements, elements + v->GetCount());
        }
    }
    out.swap(values);
    return ok;
}

// The property at id, made when missing (the holder keeps the only reference).
cIKWVariant* Target(cIVXPropertyHolder* holder, uint32 id) {
    if (!holder)
        return nullptr;
    cIVXProperty* p = holder->GetProperty(id);
    if (!p) {
        cJNAutoRefCount<cIVXProperty> made(new cVXProperty(id));
        holder->AddProperty(made.get(), false);
        p = made.get();
        if (holder->GetProperty(id) != p)
            return nullptr;
    }
    return p->GetPropertyValue();
}

} // namespace

bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, bool& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(bool&) const>(&cIKWVariant::GetValBool));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, uint8& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(uint8&) const>(&cIKWVariant::GetValUint8));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, int16& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(int16&) const>(&cIKWVariant::GetValSint16));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, uint16& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(uint16&) const>(&cIKWVariant::GetValUint16));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, int32& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(int32&) const>(&cIKWVariant::GetValSint32));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, uint32& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(uint32&) const>(&cIKWVariant::GetValUint32));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, int64& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(int64&) const>(&cIKWVariant::GetValSint64));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, float& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(float&) const>(&cIKWVariant::GetValFloat32));
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, double& out) {
    return Scalar(h, id, out, static_cast<bool (cIKWVariant::*)(double&) const>(&cIKWVariant::GetValFloat64));
}

bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, cIKWString& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return v && v->GetValString(out);
}

bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, cKWPersistResourceKey& out) {
    const cIKWVariant* v = ValueOf(h, id);
    if (!v || v->GetType() != (T::Array | T::Uint32) || v->GetCount() < 3 || !v->RefUint32())
        return false;
    const uint32* words = v->RefUint32();
    out = cKWPersistResourceKey(words[0], words[1], words[2]);
    return true;
}

bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, VX9Percentage& out) {
    const cIKWVariant* v = ValueOf(h, id);
    if (!v)
        return false;
    switch (v->GetType()) {
    case T::Uint8:
    case T::Sint8:
    case T::Uint16:
    case T::Sint16:
    case T::Uint32:
    case T::Sint32:
    case T::Sint64:
    case T::Float32:
    case T::Float64: {
        float value = 0.0f;
        if (!v->GetValFloat32(value))
            return false;
        out = VX9Percentage(value * 0.01f);
        return true;
    }
    default:
        return false;
    }
}

bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<uint8>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return Vector(h, id, out, T::Uint8, v ? v->RefUint8() : nullptr);
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<uint32>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return Vector(h, id, out, T::Uint32, v ? v->RefUint32() : nullptr);
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<int32>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return Vector(h, id, out, T::Sint32, v ? v->RefSint32() : nullptr);
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<float>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return Vector(h, id, out, T::Float32, v ? v->RefFloat32() : nullptr);
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<int64>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    return Vector(h, id, out, T::Sint64, v ? v->RefSint64() : nullptr);
}
bool cVXPropertyHelp::GetPropertyValue(const cIVXPropertyHolder* h, uint32 id, std::vector<bool>& out) {
    const cIKWVariant* v = ValueOf(h, id);
    if (!v)
        return false;
    std::vector<uint8> bytes;
    // Bool elements are one byte each; any non-zero byte is true.
    const bool ok = Vector(h, id, bytes, T::Bool, v->RefBool());
    out.assign(bytes.begin(), bytes.end());
    out.shrink_to_fit();
    return ok;
}

void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, bool value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValBool(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, uint8 value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValUint8(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, int32 value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValSint32(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, uint32 value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValUint32(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, int64 value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValSint64(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, float value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValFloat32(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const cIKWString& value) {
    if (cIKWVariant* v = Target(h, id))
        v->SetValString(value);
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const std::vector<uint8>& value) {
    if (cIKWVariant* v = Target(h, id))
        v->RefUint8(value.data(), static_cast<uint32>(value.size()));
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const std::vector<uint32>& value) {
    if (cIKWVariant* v = Target(h, id))
        v->RefUint32(value.data(), static_cast<uint32>(value.size()));
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const std::vector<int32>& value) {
    if (cIKWVariant* v = Target(h, id))
        v->RefSint32(value.data(), static_cast<uint32>(value.size()));
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const std::vector<float>& value) {
    if (cIKWVariant* v = Target(h, id))
        v->RefFloat32(value.data(), static_cast<uint32>(value.size()));
}
void cVXPropertyHelp::SetPropertyValue(cIVXPropertyHolder* h, uint32 id, const std::vector<int64>& value) {
    if (cIKWVariant* v = Target(h, id))
        v->RefSint64(value.data(), static_cast<uint32>(value.size()));
}
