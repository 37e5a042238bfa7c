#include "persist/graph/kw_persist_binary_reader.h"

#include "framework/core/qp_pointers.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/resources/kw_persist_resource.h"
#include "util/io/jn_null_stream.h"
#include "util/io/kw_stream.h"

namespace {

// Reads from no stream: every read fails.
cIKWIStream* NoStream() {
    static cJNNullIStream* stream = [] {
        auto* s = new cJNNullIStream;
        s->AddRef();
        return s;
    }();
    return stream;
}

} // namespace

cKWPersistBinaryReader::cKWPersistBinaryReader() = default;
cKWPersistBinaryReader::~cKWPersistBinaryReader() = default;

bool cKWPersistBinaryReader::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIKWPersistReaderIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIKWPersistReader*>(this);
    AddRef();
    return true;
}

uint32 cKWPersistBinaryReader::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIKWIStream* cKWPersistBinaryReader::InputStream() {
    cResourceInfo* top = Top();
    return top != nullptr ? top->stream.get() : NoStream();
}

bool cKWPersistBinaryReader::Fail() {
    if (cResourceInfo* top = Top())
        top->failed = true;
    return false;
}

bool cKWPersistBinaryReader::ReadRoot(cIKWPersistResource2* root, cIKWIStream* stream) {
    if (root == nullptr || stream == nullptr)
        return false;
    mInfos.emplace_back();
    mInfos.back().stream = stream;
    cIKWPersistResourceManager* rm = QP::spRM;
    cIKWPersistResource* rootResource = root->AsPersistResource();
    bool registered = false;
    if (rm != nullptr && rootResource != nullptr && !rm->HasRegisteredResource(rootResource->GetKey()))
        registered = rm->RegisterResource(rootResource);

    // Work on the entry by index: a nested ReadRoot in an object's read may grow the stack.
    const size_t level = mInfos.size() - 1;
    auto info = [this, level]() -> cResourceInfo& { return mInfos[level]; };

    uint32 dependents = 0;
    if (!stream->GetUint32(dependents) || !stream->CheckCount(dependents, 12))
        Fail();
    for (uint32 i = 0; i < dependents && !info().failed; ++i) {
        cKWPersistResourceKey key;
        if (!stream->GetUint32(key.mGroup) || !stream->GetUint32(key.mInstance) ||
            !stream->GetUint32(key.mType)) {
            Fail();
            break;
        }
        cJNAutoRefCount<cIKWPersistResource2> dependent;
        // A resource of type 0 or one that cannot be had stays null; references to it read as null.
        if (key.mType != 0 && rm != nullptr)
            rm->GetResource(key, kIKWPersistResource2IID, dependent.AsPPVoidParam(), 0, nullptr);
        info().dependents.push_back(dependent);
    }

    uint32 objects = 0;
    if (!info().failed && (!stream->GetUint32(objects) || objects == 0 || !stream->CheckCount(objects, 4)))
        Fail();
    if (!info().failed) {
        uint32 rootClass = 0;
        stream->GetUint32(rootClass);
        if (rootClass != root->GetTypeInfo().clsid)
            Fail();
        info().objects.emplace_back(root);
    }
    cIKWCOM* com = KWCOM();
    for (uint32 i = 1; i < objects && !info().failed; ++i) {
        uint32 clsid = 0;
        cJNAutoRefCount<cIKWPersistSerializableReferent> object;
        // Only a class the object model makes, and only when it is a referent; its fields follow in the
        // stream, so an object that cannot be made cannot be skipped either.
        if (!stream->GetUint32(clsid) || clsid == 0 || com == nullptr ||
            !com->GetClassObject(clsid, kIKWPersistSerializableReferentIID, object.AsPPVoidParam()) ||
            object == nullptr) {
            Fail();
            break;
        }
        info().objects.push_back(object);
    }
    for (size_t i = 0; i < info().objects.size() && !info().failed; ++i) {
        cJNAutoRefCount<cIKWPersistSerializableReferent> object = info().objects[i];
        if (!object->Read(*this))
            Fail();
    }
    const bool ok = !info().failed && !stream->GetError();
    if (registered && rootResource != nullptr)
        rm->UnregisterResource(rootResource->GetKey());
    mInfos.pop_back();
    return ok;
}

bool cKWPersistBinaryReader::ReadBool(const char*) {
    uint8 v = 0;
    InputStream()->GetUint8(v);
    return v != 0;
}

#define VX_GRAPH_READ(type, name, getter)                                                                    \
    type cKWPersistBinaryReader::name(const char*) {                                                         \
        type v{};                                                                                            \
        InputStream()->getter(v);                                                                            \
        return v;                                                                                            \
    }
VX_GRAPH_READ(int8, ReadSint8, GetSint8)
VX_GRAPH_READ(uint8, ReadUint8, GetUint8)
VX_GRAPH_READ(int16, ReadSint16, GetSint16)
VX_GRAPH_READ(uint16, ReadUint16, GetUint16)
VX_GRAPH_READ(int32, ReadSint32, GetSint32)
VX_GRAPH_READ(uint32, ReadUint32, GetUint32)
VX_GRAPH_READ(float, ReadFloat32, GetFloat32)
VX_GRAPH_READ(double, ReadFloat64, GetFloat64)
#undef VX_GRAPH_READ

bool cKWPersistBinaryReader::ReadBoolArray(const char*, bool* values, uint32 count) {
    if (!InputStream()->CheckCount(count, 1))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint8 v = 0;
        if (!InputStream()->GetUint8(v))
            return false;
        values[i] = v != 0;
    }
    return true;
}
bool cKWPersistBinaryReader::ReadSint8Array(const char*, int8* values, uint32 count) {
    return count == 0 || InputStream()->GetVoid(values, count);
}
bool cKWPersistBinaryReader::ReadUint8Array(const char*, uint8* values, uint32 count) {
    return count == 0 || InputStream()->GetVoid(values, count);
}

namespace {

template <typename T, typename F> bool EachValue(cIKWIStream* in, T* values, uint32 count, F&& get) {
    if (!in->CheckCount(count, sizeof(T)))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        if (!get(in, values[i]))
            return false;
    }
    return true;
}

} // namespace

bool cKWPersistBinaryReader::ReadSint16Array(const char*, int16* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, int16& x) { return in->GetSint16(x); });
}
bool cKWPersistBinaryReader::ReadUint16Array(const char*, uint16* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, uint16& x) { return in->GetUint16(x); });
}
bool cKWPersistBinaryReader::ReadSint32Array(const char*, int32* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, int32& x) { return in->GetSint32(x); });
}
bool cKWPersistBinaryReader::ReadUint32Array(const char*, uint32* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, uint32& x) { return in->GetUint32(x); });
}
bool cKWPersistBinaryReader::ReadFloat32Array(const char*, float* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, float& x) { return in->GetFloat32(x); });
}
bool cKWPersistBinaryReader::ReadFloat64Array(const char*, double* v, uint32 n) {
    return EachValue(InputStream(), v, n, [](cIKWIStream* in, double& x) { return in->GetFloat64(x); });
}

bool cKWPersistBinaryReader::ReadString(const char*, cIKWString* value) {
    cJNString scratch;
    return InputStream()->GetKWStr(value != nullptr ? *value : static_cast<cIKWString&>(scratch));
}

bool cKWPersistBinaryReader::SkipBytes(const char*, uint32 count) {
    return InputStream()->Skip(count);
}

bool cKWPersistBinaryReader::ReadObject(const char*, uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    cResourceInfo* top = Top();
    uint32 clsid = 0;
    if (top == nullptr || !InputStream()->GetUint32(clsid))
        return Fail();
    if (clsid == 0)
        return true;
    if (top->embedding >= kMaxEmbeddingDepth)
        return Fail();
    cIKWCOM* com = KWCOM();
    cJNAutoRefCount<cIKWPersistSerializable2> object;
    if (com == nullptr || !com->GetClassObject(clsid, kIKWPersistSerializable2IID, object.AsPPVoidParam()) ||
        object == nullptr)
        return Fail(); // its fields are in the stream and cannot be skipped
    ++top->embedding;
    const bool read = object->Read(*this);
    --Top()->embedding;
    if (!read)
        return Fail();
    object->QueryInterface(iid, out);
    return true;
}

bool cKWPersistBinaryReader::ReadObjectRef(const char*, uint32 iid, void** out) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    cResourceInfo* top = Top();
    cIKWIStream* in = InputStream();
    uint8 present = 0;
    if (top == nullptr || !in->GetUint8(present))
        return Fail();
    if (present == 0)
        return true;
    uint8 location = 0;
    uint32 index = 0;
    if (!in->GetUint8(location) || !in->GetUint32(index))
        return Fail();
    cIKWUnknown* target = nullptr;
    if (location == 0 && index < top->objects.size())
        target = top->objects[index].get();
    else if (location == 1 && index < top->dependents.size())
        target = top->dependents[index].get();
    else
        return Fail(); // not in this graph
    if (target != nullptr)
        target->QueryInterface(iid, out);
    return true;
}

cKWPersistTypeInfo cKWPersistBinaryReader::ReadTypeInfo() {
    cKWPersistTypeInfo info;
    cIKWIStream* in = InputStream();
    if (!in->GetKWStr(info.typeName) || !in->GetUint32(info.clsid) || !in->GetUint32(info.version))
        Fail();
    return info;
}
