// Serialisable test objects for saved-city tests and the saved-city fuzz target: nodes of ten class
// ids that carry a few values and references to other nodes (themselves included), made through
// the object model by class id like any game object. Knobs make a node's Write fail, throw, run out
// of memory or write outside its own bytes, or its Read fail or throw, so that faults can be
// injected at chosen objects.
#pragma once

#include <algorithm>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include "ground/auto_ref_count.h"
#include "framework/object/game_directors.h"
#include "framework/object/jn_com_dll_director.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/savegame/vx9_db_segment_interfaces.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "region/interfaces/vx9_regional_city_interface.h"
#include "util/io/kw_stream.h"

namespace savetest {

inline constexpr uint32 kNodeClassBase = 0x7E570000;
inline constexpr uint32 kNodeClassCount = 10;
// A class id that the object model makes, but not as a serialisable object.
inline constexpr uint32 kPlainClassID = 0x7E57FFFF;
// The regional city's class id (the catalogue's kVX9RegionalCityCLSID).
inline constexpr uint32 kRegionalCityClassID = 0x6a037c24;

// How the Write of the chosen node goes wrong: it returns false, throws or runs out of memory
// (std::bad_alloc) half way, or it moves its record's position or size to before its own bytes (the
// start of the record), writes there, and goes on as if nothing happened.
enum class eWriteFault { kFails, kThrows, kRunsOutOfMemory, kSeeksBeforeItself, kCutsBeforeItself };

struct Faults {
    // The Write of the node with this index goes wrong as `writeFault` says.
    int64 failWriteIndex = -1;
    eWriteFault writeFault = eWriteFault::kFails;
    // Reads of nodes of this class fail or throw.
    uint32 failReadClass = 0;
    bool readThrows = false;
    uint32 reads = 0;
    // The object model makes this many nodes more, and then none (its factories return null).
    uint64 makesLeft = ~uint64(0);
};
inline Faults gFaults;
// Nodes made by a load read the nodes they link to at once, as a node with loadLinksNow does.
inline bool gLoadedNodesLoadLinksNow = false;
// Nodes made so far in the process (by the tests or through the object model).
inline uint64 gNodesMade = 0;

class cNode;
// Every node alive, so that a test can break the reference cycles of nodes it no longer reaches.
inline std::set<cNode*>& LiveNodes() {
    static std::set<cNode*> live;
    return live;
}

class cNode final : public cIKWSerializable {
public:
    explicit cNode(uint32 classId) : classId(classId) {
        LiveNodes().insert(this);
        ++gNodesMade;
    }
    ~cNode() { LiveNodes().erase(this); }

    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWSerializableIID || iid == kIKWUnknownIID) {
            *out = static_cast<cIKWSerializable*>(this);
            AddRef();
            return true;
        }
        return false;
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
        if (int64(index) == gFaults.failWriteIndex) {
            if (gFaults.writeFault == eWriteFault::kSeeksBeforeItself ||
                gFaults.writeFault == eWriteFault::kCutsBeforeItself) {
                cJNAutoRefCount<cIVX9DBSegmentOStream> city;
                stream.QueryInterface(kIVX9DBSegmentOStreamIID, city.AsPPVoidParam());
                cIKWPersistDBSerialRecord* record = city ? city->GetRecord() : nullptr;
                if (record) {
                    const uint32 end = record->GetSize();
                    if (gFaults.writeFault == eWriteFault::kSeeksBeforeItself)
                        record->SeekAbsolute(0);
                    else
                        record->SetSize(0);
                    stream.SetUint32(0xDEAD);
                    record->SetSize(std::max(end, record->GetSize()));
                    record->SeekAbsolute(end);
                }
            } else {
                stream.SetUint32(0xDEAD); // half written
                if (gFaults.writeFault == eWriteFault::kThrows)
                    throw std::runtime_error("write failed");
                if (gFaults.writeFault == eWriteFault::kRunsOutOfMemory)
                    throw std::bad_alloc();
                return false;
            }
        }
        stream.SetUint32(index);
        stream.SetSint32(value);
        stream.SetFloat64(weight);
        stream.SetUint32(static_cast<uint32>(links.size()));
        for (const auto& link : links)
            VX9WriteKWSerializable(stream, static_cast<cIKWSerializable*>(link));
        return !stream.GetError();
    }

    bool Read(cIKWIStream& stream) override {
        ++gFaults.reads;
        if (classId == gFaults.failReadClass) {
            if (gFaults.readThrows)
                throw std::runtime_error("read failed");
            return false;
        }
        ++timesRead;
        uint32 count = 0;
        stream.GetUint32(index);
        stream.GetSint32(value);
        stream.GetFloat64(weight);
        if (!stream.GetUint32(count) || !stream.CheckCount(count, 4))
            return false;
        links.clear();
        for (uint32 i = 0; i < count; ++i) {
            cJNAutoRefCount<cNode> link;
            if (!VX9ReadKWSerializable(stream, kIKWSerializableIID, link.AsPPVoidParam(),
                                       loadLinksNow || gLoadedNodesLoadLinksNow))
                return false;
            links.push_back(link);
        }
        return !stream.GetError();
    }

    uint32 classId;
    uint32 refs = 0;
    uint32 index = 0;
    int32 value = 0;
    double weight = 0;
    uint32 timesRead = 0;
    bool loadLinksNow = false;
    std::vector<cJNAutoRefCount<cNode>> links;
};

class cPlain final : public cJNUnknown {};

// A regional city that stores only its serial number.
class cRegionalCity final : public cIVX9RegionalCity, public cIKWSerializable {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIVX9RegionalCityIID || iid == kIKWUnknownIID)
            *out = static_cast<cIVX9RegionalCity*>(this);
        else if (iid == kIKWSerializableIID)
            *out = static_cast<cIKWSerializable*>(this);
        else
            return false;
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
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    uint32 GetCitySerialNumber() const override { return serial; }
    bool GetCitySaveFilePath(cIKWString&) const override { return false; }
    uint32 GetKWCLSID() const override { return kRegionalCityClassID; }
    bool Write(cIKWOStream& stream) const override {
        stream.SetUint32(serial);
        if (reference)
            VX9WriteKWSerializable(stream, static_cast<cIKWSerializable*>(reference));
        return !stream.GetError();
    }
    bool Read(cIKWIStream& stream) override { return stream.GetUint32(serial); }

    uint32 refs = 0;
    uint32 serial = 0;
    cNode* reference = nullptr;
};

template <uint32 N> cIKWUnknown* MakeNode() {
    if (gFaults.makesLeft == 0)
        return nullptr;
    --gFaults.makesLeft;
    return static_cast<cIKWSerializable*>(new cNode(kNodeClassBase + N));
}

template <uint32... N> void AddNodeClasses(cJNCOMDllDirector& director, std::integer_sequence<uint32, N...>) {
    (director.AddCls(kNodeClassBase + N, &MakeNode<N>), ...);
}

// Makes the node classes known to the object model (once per process).
inline void RegisterNodeClasses() {
    struct cDirector final : cJNCOMDllDirector {
        uint32 GetDirectorID() const override { return 0x7E57D1EC; }
    };
    static cDirector director;
    static const bool added = [] {
        AddNodeClasses(director, std::make_integer_sequence<uint32, kNodeClassCount>{});
        director.AddCls(kPlainClassID, +[]() -> cIKWUnknown* { return new cPlain; });
        director.AddCls(kRegionalCityClassID,
                        +[]() -> cIKWUnknown* { return static_cast<cIVX9RegionalCity*>(new cRegionalCity); });
        return true;
    }();
    (void)added;
    JNGetCOMDllDirector()->AddDirector(&director);
    // In place of the region's own class, which a game started earlier in the run registered in the
    // game's director (found before this one); the next game's start registers it again.
    VX9GetCOMDirector()->ReplaceCls(kRegionalCityClassID,
                                    +[]() -> cIKWUnknown* { return static_cast<cIVX9RegionalCity*>(new cRegionalCity); });
}

// Clears the links of every node alive, so that reference cycles let go.
inline void BreakAllLinks() {
    std::vector<cJNAutoRefCount<cNode>> all(LiveNodes().begin(), LiveNodes().end());
    for (auto& node : all)
        node->links.clear();
}

} // namespace savetest
