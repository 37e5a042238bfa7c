// Arbitrary bytes as a graph of objects, saved as a city and loaded again: every object reachable
// from the root must come back with each of its references, a reference to an object without a
// serialisable face as a null one. The objects' Writes refer to many objects one after the other,
// frame parts of their data with a byte length they patch in afterwards (asking the record for
// positions and seeking back), and write references over bytes already written, so that the
// serializer's batches of references meet every way an object can look at its record.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/kw_framework.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_unknown.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/text/jn_string.h"

namespace {

constexpr uint32 kClassBase = 0x7E5C0000;
constexpr uint32 kClassCount = 4;
constexpr uint32 kRootType = 0x7E5CAAAA;
constexpr uint32 kRootGroup = 0x7E5CBBBB;
constexpr uint32 kFiller = 0xA5A5A5A5;

class cPlainObject final : public cJNUnknown {};

// Slot kinds of a node as written: how the reader finds its way through them.
enum : uint8 { kSlotReference = 0, kSlotOverwritten = 1 };

class cFuzzNode final : public cIKWSerializable {
public:
    explicit cFuzzNode(uint32 classId) : classId(classId) {}
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWSerializableIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWSerializable*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override {
        if (refs <= 1) {
            delete this;
            return 0;
        }
        return --refs;
    }
    uint32 GetKWCLSID() const override { return classId; }

    bool Write(cIKWOStream& stream) const override {
        cJNAutoRefCount<cIVX9DBSegmentOStream> city;
        stream.QueryInterface(kIVX9DBSegmentOStreamIID, city.AsPPVoidParam());
        cIKWPersistDBSerialRecord* record = city ? city->GetRecord() : nullptr;
        if (!record)
            return false;
        stream.SetUint32(index);
        stream.SetUint8(framed ? 1 : 0);
        stream.SetUint32(static_cast<uint32>(slots.size()));
        uint32 frame = 0;
        if (framed) {
            frame = record->GetPosition();
            stream.SetUint32(0);
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            stream.SetUint8(kinds[i]);
            if (kinds[i] == kSlotOverwritten) {
                // 8 bytes, then the reference written over them: a null one leaves the last 4.
                stream.SetUint32(kFiller);
                stream.SetUint32(kFiller);
                if (!record->SeekRelative(-8))
                    return false;
                VX9WriteKWSerializable(stream, slots[i].get());
                if (!record->SeekAbsolute(record->GetSize()))
                    return false;
            } else {
                VX9WriteKWSerializable(stream, slots[i].get());
            }
        }
        if (framed) {
            const uint32 end = record->GetPosition();
            if (!record->SeekAbsolute(frame))
                return false;
            stream.SetUint32(end - frame - 4);
            if (!record->SeekAbsolute(end))
                return false;
        }
        stream.SetUint32(~index);
        return !stream.GetError();
    }

    bool Read(cIKWIStream& stream) override {
        uint8 isFramed = 0;
        uint32 count = 0;
        if (!stream.GetUint32(index) || !stream.GetUint8(isFramed) || !stream.GetUint32(count) ||
            !stream.CheckCount(count, 5))
            return false;
        uint32 frameLength = 0;
        if (isFramed && !stream.GetUint32(frameLength))
            return false;
        uint32 consumed = 0;
        loaded.assign(count, nullptr);
        kinds.assign(count, kSlotReference);
        for (uint32 i = 0; i < count; ++i) {
            if (!stream.GetUint8(kinds[i]) ||
                !VX9ReadKWSerializable(stream, kIKWSerializableIID, reinterpret_cast<void**>(loaded[i].AsPPTypeParam()),
                                       false))
                return false;
            consumed += 1 + (loaded[i] ? 8 : 4);
            if (kinds[i] == kSlotOverwritten && !loaded[i]) {
                uint32 filler = 0;
                if (!stream.GetUint32(filler) || filler != kFiller)
                    return false;
                consumed += 4;
            }
        }
        uint32 check = 0;
        return (!isFramed || frameLength == consumed) && stream.GetUint32(check) && check == ~index &&
               stream.GetAvailable() == 0;
    }

    uint32 classId;
    uint32 refs = 0;
    uint32 index = 0;
    bool framed = false;
    std::vector<uint8> kinds;
    // As made: objects with or without a serialisable face, or nothing.
    std::vector<cJNAutoRefCount<cIKWUnknown>> slots;
    // As loaded.
    std::vector<cJNAutoRefCount<cFuzzNode>> loaded;
};

template <uint32 N> cIKWUnknown* MakeNode() { return static_cast<cIKWSerializable*>(new cFuzzNode(kClassBase + N)); }

void RegisterClasses() {
    struct cDirector final : cJNCOMDllDirector {
        uint32 GetDirectorID() const override { return 0x7E5CD1EC; }
    };
    static cDirector director;
    director.AddCls(kClassBase + 0, &MakeNode<0>);
    director.AddCls(kClassBase + 1, &MakeNode<1>);
    director.AddCls(kClassBase + 2, &MakeNode<2>);
    director.AddCls(kClassBase + 3, &MakeNode<3>);
    JNGetCOMDllDirector()->AddDirector(&director);
}

std::string TempPath() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/saved_city_roundtrip_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    close(fd);
    return pattern;
}

// Reads the bytes one at a time, zeros once they run out.
struct cBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8 Next() { return at < size ? data[at++] : 0; }
};

std::vector<cJNAutoRefCount<cFuzzNode>> MakeGraph(cBytes& bytes, const cJNAutoRefCount<cPlainObject>& plain) {
    const uint32 n = 1 + bytes.Next() % 48;
    std::vector<cJNAutoRefCount<cFuzzNode>> nodes;
    for (uint32 i = 0; i < n; ++i) {
        const uint8 b = bytes.Next();
        nodes.emplace_back(new cFuzzNode(kClassBase + b % kClassCount));
        nodes[i]->index = i;
        nodes[i]->framed = (b & 0x10) != 0;
    }
    for (uint32 i = 0; i < n; ++i) {
        const uint8 b = bytes.Next();
        // Now and then an object with very many references (more than a batch holds).
        const uint32 count = (b & 0x80) ? 200 + b % 200 : b % 8;
        uint32 seed = b * 2654435761u + i;
        for (uint32 s = 0; s < count; ++s) {
            uint8 c = 0;
            if (s < 8) {
                c = bytes.Next();
            } else {
                seed = seed * 1664525u + 1013904223u;
                c = uint8(seed >> 24);
            }
            cFuzzNode& node = *nodes[i];
            node.kinds.push_back((c & 0x40) ? kSlotOverwritten : kSlotReference);
            switch (c % 4) {
            case 0:
                node.slots.emplace_back(nullptr);
                break;
            case 1:
                node.slots.emplace_back(plain.get());
                break;
            default:
                node.slots.emplace_back(static_cast<cIKWSerializable*>(nodes[(c >> 2) % n].get()));
                break;
            }
        }
    }
    return nodes;
}

bool Save(const cJNString& path, cFuzzNode* root) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    {
        cVX9AutoSaveStream stream(segment, kRootType, kRootGroup, 0, 1);
        VX9WriteKWSerializable(*stream.GetStream(), static_cast<cIKWSerializable*>(root));
    }
    return VX9CommitSaveGame(segment, temporary, path);
}

cJNAutoRefCount<cFuzzNode> Load(const cJNString& path) {
    cJNAutoRefCount<cFuzzNode> root;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return root;
    bool loaded = false;
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        loaded = city && city->LoadClassObjects();
        cVX9AutoLoadStream stream(segment, kRootType, kRootGroup, 0);
        VX9ReadKWSerializable(*stream.GetStream(), kIKWSerializableIID, reinterpret_cast<void**>(root.AsPPTypeParam()),
                              false);
    }
    VX9CloseSaveGame(segment);
    if (!loaded)
        std::abort();
    return root;
}

// Walks both graphs from their roots side by side; aborts at the first difference.
void Compare(cFuzzNode* root, cFuzzNode* copy, std::vector<cJNAutoRefCount<cFuzzNode>>& held) {
    std::vector<cFuzzNode*> copies(64, nullptr);
    std::vector<std::pair<cFuzzNode*, cFuzzNode*>> todo{{root, copy}};
    while (!todo.empty()) {
        auto [original, loaded] = todo.back();
        todo.pop_back();
        if (!loaded || loaded->index != original->index || loaded->classId != original->classId)
            std::abort();
        if (copies[original->index]) {
            if (copies[original->index] != loaded)
                std::abort(); // one object loaded twice
            continue;
        }
        copies[original->index] = loaded;
        held.emplace_back(loaded);
        if (loaded->loaded.size() != original->slots.size() || loaded->kinds != original->kinds)
            std::abort();
        for (std::size_t i = 0; i < original->slots.size(); ++i) {
            cJNAutoRefCount<cIKWSerializable> face;
            if (original->slots[i])
                original->slots[i]->QueryInterface(kIKWSerializableIID, face.AsPPVoidParam());
            if (!face) {
                if (loaded->loaded[i])
                    std::abort();
                continue;
            }
            todo.emplace_back(static_cast<cFuzzNode*>(face.get()), loaded->loaded[i].get());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        RegisterClasses();
        return fw;
    }();
    (void)framework;
    static const std::string path = TempPath();
    const cJNString file(path.c_str());

    cJNAutoRefCount<cPlainObject> plain(new cPlainObject);
    cBytes bytes{data, size};
    std::vector<cJNAutoRefCount<cFuzzNode>> nodes = MakeGraph(bytes, plain);
    if (!Save(file, nodes[0]))
        std::abort();
    cJNAutoRefCount<cFuzzNode> copy = Load(file);
    std::vector<cJNAutoRefCount<cFuzzNode>> held;
    Compare(nodes[0], copy, held);

    // Break the cycles of both graphs.
    for (auto& node : nodes)
        node->slots.clear();
    for (auto& node : held)
        node->loaded.clear();
    return 0;
}
