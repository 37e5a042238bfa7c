// Arbitrary bytes as the prop manager's stored record, on a stream whose object references name an
// occupant manager and a prop (which is no manager, so its reference does not resolve). Nothing may
// crash or leak; a record that reads must write again and read back to the same bytes, and every
// reference the manager took of the named objects must be given back when it goes.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the manager's own
// writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_serializable_refs.h"

namespace {

struct Referred {
    Referred() {
        occupants = new cVX9OccupantManager;
        occupants->AddRef();
        prop = new cVX9PropOccupant;
        prop->AddRef();
        objects = {static_cast<cIKWSerializable*>(occupants), static_cast<cIKWSerializable*>(prop)};
        addresses = {static_cast<const cIKWUnknown*>(static_cast<cIVX9OccupantManager*>(occupants)),
                     static_cast<const cIKWUnknown*>(static_cast<cIVX9PropOccupant*>(prop))};
    }
    ~Referred() {
        occupants->Release();
        prop->Release();
    }
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            const uint32 count = object->AddRef();
            object->Release();
            held.push_back(count);
        }
        return held;
    }
    cVX9OccupantManager* occupants;
    cVX9PropOccupant* prop;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

cVX9PropManager* NewManager() {
    auto* manager = static_cast<cVX9PropManager*>(reinterpret_cast<cIVX9PropManager*>(KWCOM_CreatecVX9PropManager()));
    manager->AddRef();
    return manager;
}

std::vector<uint8> Written(const cVX9PropManager& manager, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!manager.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cVX9PropManager* manager = NewManager();
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (manager->Read(in)) {
            const std::vector<uint8> first = Written(*manager, referred);
            cVX9PropManager* again = NewManager();
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || Written(*again, referred) != first)
                __builtin_trap();
            again->Release();
        }
        // The manager lets go of what it read when it shuts down.
        manager->Init();
        manager->Shutdown();
        manager->Release();
    }
    if (referred.Held() != before)
        __builtin_trap();
}

using fuzzfile::WriteSeed;

void WriteSeeds(const std::string& folder) {
    Referred referred;
    cVX9PropManager* empty = NewManager();
    WriteSeed(folder + "/empty", Written(*empty, referred));
    empty->Release();
    // A record naming the occupant manager, and one whose lot manager names the prop.
    for (const char* name : {"occupant_manager", "wrong_kind"}) {
        cMemReferenceOStream out(referred.addresses);
        out.SetUint16(cVX9PropManager::kStoredVersion);
        VX9WriteKWSerializable(out, referred.addresses[0] ? static_cast<const cIKWUnknown*>(referred.addresses[0])
                                                          : nullptr);
        VX9WriteKWSerializable(out, std::string(name) == "wrong_kind"
                                        ? static_cast<const cIKWUnknown*>(referred.addresses[1])
                                        : nullptr);
        WriteSeed(folder + "/" + name, std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
