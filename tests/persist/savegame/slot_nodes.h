// Serialisable test objects whose references are slots, for saved-city tests and the saved-city
// round-trip fuzz target. A slot names an object with a serialisable face, one without (which
// saves as a null reference) or nothing, and is written plainly or over 8 bytes written first (a
// null reference there leaves the last 4 of them); an object may frame its slots with their byte
// length, patched in afterwards (it asks its record for positions and seeks back). Objects loaded
// check their own bytes: the frame's length against what they read, and a check word at the end.
#pragma once

#include <utility>
#include <vector>

#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_auto_records.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_save_game.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/io/kw_stream.h"
#include "util/text/jn_string.h"

namespace savetest {

inline constexpr uint32 kSlotNodeClassBase = 0x7E5C0000;
inline constexpr uint32 kSlotNodeClassCount = 4;
inline constexpr uint32 kSlotRootType = 0x7E5CAAAA;
inline constexpr uint32 kSlotRootGroup = 0x7E5CBBBB;
inline constexpr uint32 kSlotFiller = 0xA5A5A5A5;

// How a slot is written.
enum : uint8 { kSlotPlain = 0, kSlotOverwritten = 1 };

class cSlotNode final : public cIKWSerializable {
public:
    explicit cSlotNode(uint32 classId) : classId(classId) {}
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

    // u32 index, u8 framed, u32 slot count, [u32 frame length], per slot u8 kind and the reference
    // (8 filler bytes first when overwritten), u32 ~index.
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
            const uint8 kind = slots[i].first;
            stream.SetUint8(kind);
            if (kind == kSlotOverwritten) {
                stream.SetUint32(kSlotFiller);
                stream.SetUint32(kSlotFiller);
                if (!record->SeekRelative(-8))
                    return false;
                VX9WriteKWSerializable(stream, slots[i].second.get());
                if (!record->SeekAbsolute(record->GetSize()))
                    return false;
            } else {
                VX9WriteKWSerializable(stream, slots[i].second.get());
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
        framed = isFramed != 0;
        frameLength = 0;
        if (framed && !stream.GetUint32(frameLength))
            return false;
        uint32 consumed = 0;
        loaded.assign(count, {kSlotPlain, nullptr});
        for (auto& [kind, node] : loaded) {
            if (!stream.GetUint8(kind) ||
                !VX9ReadKWSerializable(stream, kIKWSerializableIID, reinterpret_cast<void**>(node.AsPPTypeParam()),
                                       false))
                return false;
            consumed += 1 + (node ? 8 : 4);
            if (kind == kSlotOverwritten && !node) {
                uint32 filler = 0;
                if (!stream.GetUint32(filler) || filler != kSlotFiller)
                    return false;
                consumed += 4;
            }
        }
        uint32 check = 0;
        return (!framed || frameLength == consumed) && stream.GetUint32(check) && check == ~index &&
               stream.GetAvailable() == 0;
    }

    // Adds a slot naming `object` (null: nothing), written as `kind` says.
    void Add(uint8 kind, cIKWUnknown* object) { slots.emplace_back(kind, object); }

    uint32 classId;
    uint32 refs = 0;
    uint32 index = 0;
    bool framed = false;
    // As made: objects with or without a serialisable face, or nothing.
    std::vector<std::pair<uint8, cJNAutoRefCount<cIKWUnknown>>> slots;
    // As loaded.
    uint32 frameLength = 0;
    std::vector<std::pair<uint8, cJNAutoRefCount<cSlotNode>>> loaded;
};

template <uint32 N> cIKWUnknown* MakeSlotNode() {
    return static_cast<cIKWSerializable*>(new cSlotNode(kSlotNodeClassBase + N));
}

// Makes the slot node classes known to the object model (once per process).
inline void RegisterSlotNodeClasses() {
    struct cDirector final : cJNCOMDllDirector {
        uint32 GetDirectorID() const override { return 0x7E5CD1EC; }
    };
    static cDirector director;
    static const bool added = [] {
        director.AddCls(kSlotNodeClassBase + 0, &MakeSlotNode<0>);
        director.AddCls(kSlotNodeClassBase + 1, &MakeSlotNode<1>);
        director.AddCls(kSlotNodeClassBase + 2, &MakeSlotNode<2>);
        director.AddCls(kSlotNodeClassBase + 3, &MakeSlotNode<3>);
        return true;
    }();
    (void)added;
    JNGetCOMDllDirector()->AddDirector(&director);
}

// Saves a city whose root record is a reference to `root`.
inline bool SaveSlotGraph(const cJNString& path, cSlotNode* root) {
    cJNString temporary;
    cIKWPersistDBSegment* segment = VX9BeginSaveGame(path, temporary);
    if (!segment)
        return false;
    {
        cVX9AutoSaveStream stream(segment, kSlotRootType, kSlotRootGroup, 0, 1);
        VX9WriteKWSerializable(*stream.GetStream(), static_cast<cIKWSerializable*>(root));
    }
    return VX9CommitSaveGame(segment, temporary, path);
}

// The root of a city saved so; null when it does not load whole.
inline cJNAutoRefCount<cSlotNode> LoadSlotGraph(const cJNString& path) {
    cJNAutoRefCount<cSlotNode> root;
    cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
    if (!segment)
        return root;
    bool loaded = false;
    {
        cJNAutoRefCount<cIVX9DBSegment> city;
        segment->QueryInterface(kIVX9DBSegmentIID, city.AsPPVoidParam());
        loaded = city && city->LoadClassObjects();
        cVX9AutoLoadStream stream(segment, kSlotRootType, kSlotRootGroup, 0);
        VX9ReadKWSerializable(*stream.GetStream(), kIKWSerializableIID, reinterpret_cast<void**>(root.AsPPTypeParam()),
                              false);
    }
    VX9CloseSaveGame(segment);
    if (!loaded)
        root = nullptr;
    return root;
}

// Whether the graph loaded from `copy` is the one made from `root`: every node reached once, with
// its index, class and slots (a slot naming an object without a serialisable face loads as null).
// The loaded nodes are added to `held`, so that the caller can break their cycles.
inline bool SameSlotGraph(cSlotNode* root, cSlotNode* copy, uint32 nodeCount,
                          std::vector<cJNAutoRefCount<cSlotNode>>& held) {
    std::vector<cSlotNode*> copies(nodeCount, nullptr);
    std::vector<std::pair<cSlotNode*, cSlotNode*>> todo{{root, copy}};
    while (!todo.empty()) {
        auto [original, loaded] = todo.back();
        todo.pop_back();
        if (!loaded || original->index >= nodeCount || loaded->index != original->index ||
            loaded->classId != original->classId)
            return false;
        if (copies[original->index]) {
            if (copies[original->index] != loaded)
                return false; // one object loaded twice
            continue;
        }
        copies[original->index] = loaded;
        held.emplace_back(loaded);
        if (loaded->loaded.size() != original->slots.size() || loaded->framed != original->framed)
            return false;
        for (std::size_t i = 0; i < original->slots.size(); ++i) {
            if (loaded->loaded[i].first != original->slots[i].first)
                return false;
            cJNAutoRefCount<cIKWSerializable> face;
            if (original->slots[i].second)
                original->slots[i].second->QueryInterface(kIKWSerializableIID, face.AsPPVoidParam());
            if (!face) {
                if (loaded->loaded[i].second)
                    return false;
                continue;
            }
            todo.emplace_back(static_cast<cSlotNode*>(face.get()), loaded->loaded[i].second.get());
        }
    }
    return true;
}

// Empties the slots of the nodes, so that their cycles let go.
inline void BreakSlotLinks(std::vector<cJNAutoRefCount<cSlotNode>>& nodes) {
    for (auto& node : nodes) {
        node->slots.clear();
        node->loaded.clear();
    }
}

} // namespace savetest
