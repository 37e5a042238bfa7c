#include "util/data/jn_variant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "util/data/jn_variant_scalars.h"
#include "util/text/jn_string.h"

template <typename T> T& cJNVariant::Slot() {
    if constexpr (std::is_same_v<T, bool>)
        return mValue.b;
    else if constexpr (std::is_same_v<T, uint8>)
        return mValue.u8;
    else if constexpr (std::is_same_v<T, int8>)
        return mValue.s8;
    else if constexpr (std::is_same_v<T, uint16>)
        return mValue.u16;
    else if constexpr (std::is_same_v<T, int16>)
        return mValue.s16;
    else if constexpr (std::is_same_v<T, uint32>)
        return mValue.u32;
    else if constexpr (std::is_same_v<T, int32>)
        return mValue.s32;
    else if constexpr (std::is_same_v<T, uint64>)
        return mValue.u64;
    else if constexpr (std::is_same_v<T, int64>)
        return mValue.s64;
    else if constexpr (std::is_same_v<T, float>)
        return mValue.f32;
    else if constexpr (std::is_same_v<T, double>)
        return mValue.f64;
    else if constexpr (std::is_same_v<T, char>)
        return mValue.c;
    else if constexpr (std::is_same_v<T, char16_t>)
        return mValue.wc;
    else {
        static_assert(std::is_same_v<T, void*>);
        return mValue.ptr;
    }
}

template <typename T> T cJNVariant::Slot() const {
    // The storage of another type may hold any byte where a bool would lie, and loading such a byte
    // as a bool is undefined: a bool is read as its byte, true when that is not 0.
    if constexpr (std::is_same_v<T, bool>)
        return mValue.u8 != 0;
    else
        return const_cast<cJNVariant*>(this)->Slot<T>();
}

template <typename T> bool cJNVariant::SetScalar(uint16 code, T value) {
    if (mType != code) {
        Clear();
        mType = code;
    }
    Slot<T>() = value;
    return true;
}

template <typename T> bool cJNVariant::GetScalar(uint16 code, T& out) const {
    if (mType == code) {
        out = Slot<T>();
        return true;
    }
    cJNVariant converted;
    converted.mType = code;
    const bool ok = ConvertTypes(*this, converted);
    out = converted.Slot<T>();
    return ok;
}

uint32 cJNVariant::ElementSize(uint16 code) {
    switch (code) {
    case tagJNVariant::Array:
    case tagJNVariant::Array | tagJNVariant::Bool:
    case tagJNVariant::Array | tagJNVariant::Uint8:
    case tagJNVariant::Array | tagJNVariant::Sint8:
    case tagJNVariant::Array | tagJNVariant::Char:
    case tagJNVariant::Array | tagJNVariant::JNChar:
        return 1;
    case tagJNVariant::Array | tagJNVariant::Uint16:
    case tagJNVariant::Array | tagJNVariant::Sint16:
    case tagJNVariant::Array | tagJNVariant::JNUnicodeChar:
        return 2;
    case tagJNVariant::Array | tagJNVariant::Uint32:
    case tagJNVariant::Array | tagJNVariant::Sint32:
    case tagJNVariant::Array | tagJNVariant::Float32:
        return 4;
    case tagJNVariant::Array | tagJNVariant::Uint64:
    case tagJNVariant::Array | tagJNVariant::Sint64:
    case tagJNVariant::Array | tagJNVariant::Float64:
        return 8;
    case tagJNVariant::Array | tagJNVariant::VoidPtr:
        return sizeof(void*);
    default:
        return 0;
    }
}

void cJNVariant::Clear() {
    const uint16 type = mType;
    const Value old = mValue;
    mValue.raw = 0;
    mType = tagJNVariant::Empty;
    mCount = 0;
    if (type == tagJNVariant::IKWUnknown) {
        if (old.unknown)
            old.unknown->Release();
    } else if (ElementSize(type) != 0) {
        std::free(old.buffer);
    }
}

void* cJNVariant::SetArray(uint16 code, const void* data, uint32 count) {
    const size_t size = ElementSize(code);
    if (mType == code && mCount == count && mValue.buffer && data) {
        std::memmove(mValue.buffer, data, size * count);
        return mValue.buffer;
    }
    // The new buffer is filled before the old one goes, since `data` may point into it.
    void* buffer = nullptr;
    if (count > 0) {
        buffer = std::calloc(count, size);
        if (!buffer) {
            Clear();
            return nullptr;
        }
        if (data)
            std::memcpy(buffer, data, size * count);
    }
    Clear();
    mType = code;
    mCount = count;
    mValue.buffer = buffer;
    return buffer;
}

cJNVariant::cJNVariant(const cJNVariant& other) : cIKWVariant() {
    mValue.raw = 0;
    CopyFrom(other);
}

cJNVariant::cJNVariant(bool value) : cJNVariant() {
    SetValBool(value);
}
cJNVariant::cJNVariant(uint8 value) : cJNVariant() {
    SetValUint8(value);
}
cJNVariant::cJNVariant(uint16 value) : cJNVariant() {
    SetValUint16(value);
}
cJNVariant::cJNVariant(uint32 value) : cJNVariant() {
    SetValUint32(value);
}
cJNVariant::cJNVariant(int32 value) : cJNVariant() {
    SetValSint32(value);
}
cJNVariant::cJNVariant(uint64 value) : cJNVariant() {
    SetValUint64(value);
}
cJNVariant::cJNVariant(int64 value) : cJNVariant() {
    SetValSint64(value);
}
cJNVariant::cJNVariant(float value) : cJNVariant() {
    SetValFloat32(value);
}
cJNVariant::cJNVariant(double value) : cJNVariant() {
    SetValFloat64(value);
}
cJNVariant::cJNVariant(const void* value) : cJNVariant() {
    SetValVoidPtr(value);
}
cJNVariant::cJNVariant(const cIKWString& text) : cJNVariant() {
    SetValString(text);
}
cJNVariant::cJNVariant(cIKWUnknown* object) : cJNVariant() {
    SetValUnknown(object);
}

cJNVariant::cJNVariant(const void* data, uint32 count, uint32 type) : cJNVariant() {
    const uint16 code = static_cast<uint16>(type | tagJNVariant::Array);
    if (ElementSize(code) != 0 && type <= 0xFFFF)
        SetArray(code, data, count);
}

cJNVariant::~cJNVariant() {
    Clear();
}

cJNVariant& cJNVariant::operator=(const cJNVariant& other) {
    CopyFrom(other);
    return *this;
}

cJNVariant& cJNVariant::operator=(const cIKWVariant& other) {
    CopyFrom(other);
    return *this;
}

bool cJNVariant::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWVariantIID)
        *out = static_cast<cIKWVariant*>(this);
    else if (iid == kIKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cJNVariant::AddRef() {
    return ++mRefCount;
}

uint32 cJNVariant::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNVariant::Erase() {
    Clear();
    return true;
}

bool cJNVariant::CopyFrom(const cIKWVariant& other) {
    if (&other == static_cast<const cIKWVariant*>(this))
        return true;
    switch (other.GetType()) {
#define JN_COPY_SCALAR(Name, T, Arg)                                                                         \
    case tagJNVariant::Name:                                                                                 \
        SetVal##Name(other.As##Name());                                                                      \
        break;                                                                                               \
    case tagJNVariant::Array | tagJNVariant::Name:                                                           \
        if (Ref##Name(other.Ref##Name(), other.GetCount()) == nullptr && other.GetCount() != 0)              \
            return false;                                                                                    \
        break;
        JN_VARIANT_SCALARS(JN_COPY_SCALAR)
#undef JN_COPY_SCALAR
    case tagJNVariant::IKWUnknown:
        SetValUnknown(other.RefIKWUnknown());
        break;
    case tagJNVariant::Array:
        if (RefVoid(other.RefVoid(), other.GetCount()) == nullptr && other.GetCount() != 0)
            return false;
        break;
    default:
        Clear();
        break;
    }
    return true;
}

bool cJNVariant::CreateCopy(cIKWVariant** out) const {
    auto* copy = new cJNVariant(*this);
    copy->AddRef();
    *out = copy;
    return true;
}

#define JN_DEFINE_SCALAR(Name, T, Arg)                                                                       \
    bool cJNVariant::GetVal##Name(T& out) const {                                                            \
        return GetScalar<T>(tagJNVariant::Name, out);                                                        \
    }                                                                                                        \
    T cJNVariant::GetVal##Name() const {                                                                     \
        T value{};                                                                                           \
        if (!GetScalar<T>(tagJNVariant::Name, value))                                                        \
            value = {};                                                                                      \
        return value;                                                                                        \
    }                                                                                                        \
    bool cJNVariant::SetVal##Name(Arg value) {                                                               \
        return SetScalar<T>(tagJNVariant::Name, (T)(value));                                                 \
    }                                                                                                        \
    T& cJNVariant::As##Name() {                                                                              \
        return Slot<T>();                                                                                    \
    }                                                                                                        \
    T cJNVariant::As##Name() const {                                                                         \
        return Slot<T>();                                                                                    \
    }                                                                                                        \
    T* cJNVariant::Ref##Name() const {                                                                       \
        return static_cast<T*>(ArrayBuffer(tagJNVariant::Array | tagJNVariant::Name));                       \
    }                                                                                                        \
    T* cJNVariant::Ref##Name(const std::add_const_t<T>* data, uint32 count) {                                \
        return static_cast<T*>(SetArray(tagJNVariant::Array | tagJNVariant::Name, data, count));             \
    }
JN_VARIANT_SCALARS(JN_DEFINE_SCALAR)
#undef JN_DEFINE_SCALAR

bool cJNVariant::SetValString(const cIKWString& text) {
    const uint32 length = text.Strlen();
    return RefJNChar(text.Data(), length) != nullptr || length == 0;
}

bool cJNVariant::GetValString(cIKWString& out) const {
    if (mType == tagJNVariant::Text) {
        out.FromChar(mValue.buffer ? static_cast<const char*>(mValue.buffer) : "", mCount);
        return true;
    }
    if (mType == tagJNVariant::IKWUnknown && mValue.unknown) {
        cIKWString* held = nullptr;
        if (mValue.unknown->QueryInterface(kIKWStringIID, reinterpret_cast<void**>(&held))) {
            if (held != &out)
                out.FromChar(held->Data(), held->Strlen());
            held->Release();
            return true;
        }
    }
    cJNString text;
    ConvertToString(*this, text);
    out.FromChar(text.Data(), text.Strlen());
    return false;
}

bool cJNVariant::CreateValString(cIKWString** out) const {
    auto* text = new cJNString;
    text->AddRef();
    if (!GetValString(*text)) {
        text->Release();
        *out = nullptr;
        return false;
    }
    *out = text;
    return true;
}

bool cJNVariant::GetValVoid(void* buffer, uint32& size) const {
    if (mType != tagJNVariant::Array)
        return false;
    const uint32 count = std::min(size, mCount);
    if (count > 0)
        std::memcpy(buffer, mValue.buffer, count);
    size = count;
    return true;
}

bool cJNVariant::SetValVoid(const void* data, uint32 size) {
    return SetArray(tagJNVariant::Array, data, size) != nullptr || size == 0;
}

void* cJNVariant::RefVoid() const {
    return ArrayBuffer(tagJNVariant::Array);
}

void* cJNVariant::RefVoid(const void* data, uint32 count) {
    return SetArray(tagJNVariant::Array, data, count);
}

bool cJNVariant::GetValUnknown(uint32 iid, void** out) const {
    if (mType != tagJNVariant::IKWUnknown || !mValue.unknown)
        return false;
    return mValue.unknown->QueryInterface(iid, out);
}

cIKWUnknown* cJNVariant::GetValUnknown() const {
    return mType == tagJNVariant::IKWUnknown ? mValue.unknown : nullptr;
}

bool cJNVariant::SetValUnknown(cIKWUnknown* object) {
    if (mType != tagJNVariant::IKWUnknown) {
        Clear();
        mType = tagJNVariant::IKWUnknown;
    }
    if (object != mValue.unknown) {
        if (object)
            object->AddRef();
        cIKWUnknown* old = mValue.unknown;
        mValue.unknown = object;
        if (old)
            old->Release();
    }
    return true;
}

cIKWUnknown* cJNVariant::RefIKWUnknown() const {
    return GetValUnknown();
}

bool cJNVariant::RefIKWUnknown(uint32 iid, void** out) const {
    return GetValUnknown(iid, out);
}

bool cJNVariant::RefIKWUnknown(cIKWUnknown* object) {
    return SetValUnknown(object);
}
