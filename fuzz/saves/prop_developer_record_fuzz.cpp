// Arbitrary bytes as the prop developer's stored record, on a stream whose object references name a
// few objects: three props (a lamp, a signpost, a plain prop), a wealth requester and an occupant
// filter (which is neither a prop nor a requester, so its references do not resolve). Nothing may
// crash, hang or allocate from an unchecked count. A record that reads must write again, and what
// was written must read back and write the same bytes. The developer read then runs a gradual switch
// to its end, switches at once, hides and shows its signs, and is let go: every reference it took of
// the named objects must be given back.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes records made by the developer's
// own writer into that folder, for the committed corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_seed_file.h"
#include "ground/auto_ref_count.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/developer/vx9_wealth_requester.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "occupants/timers/vx9_prop_timers.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "props/vx_property_help.h"

namespace {

// The objects the references name, made again for every input so that no run sees another's states.
struct Referred {
    Referred() {
        const uint32 types[] = {0x5000, kVX9PropTypeSignpost, 0x5001};
        for (uint32 type : types) {
            auto* prop = new cVX9PropOccupant;
            prop->AddRef();
            prop->SetPropType(type);
            props.push_back(prop);
            objects.push_back(static_cast<cIKWSerializable*>(prop));
            addresses.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9PropOccupant*>(prop)));
        }
        cVXPropertyHelp::SetPropertyValue(props[0]->AsPropertyHolder(), kVX9PropertyNightChange, uint8(1));
        wealth = new cVX9WealthRequester;
        wealth->AddRef();
        objects.push_back(static_cast<cIKWSerializable*>(wealth));
        addresses.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9PropRequester*>(wealth)));
        filter = new cVX9OccupantFilter;
        filter->AddRef();
        objects.push_back(static_cast<cIKWSerializable*>(filter));
        addresses.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9OccupantFilter*>(filter)));
    }
    ~Referred() {
        for (cIKWSerializable* object : objects)
            object->Release();
    }
    // The references held on each object, besides the one held here.
    std::vector<uint32> Held() const {
        std::vector<uint32> held;
        for (cIKWSerializable* object : objects) {
            const uint32 count = object->AddRef();
            object->Release();
            held.push_back(count - 1);
        }
        return held;
    }

    std::vector<cVX9PropOccupant*> props;
    cVX9WealthRequester* wealth = nullptr;
    cVX9OccupantFilter* filter = nullptr;
    std::vector<cIKWSerializable*> objects;
    std::vector<const void*> addresses;
};

std::vector<uint8> Written(const cVX9PropDeveloper& developer, const Referred& referred) {
    cMemReferenceOStream out(referred.addresses);
    if (!developer.Write(out) || out.GetError())
        __builtin_trap();
    return std::vector<uint8>(out.GetData(), out.GetData() + out.GetSize());
}

void Run(const uint8_t* data, size_t size) {
    Referred referred;
    const std::vector<uint32> before = referred.Held();
    {
        cJNAutoRefCount<cVX9PropDeveloper> developer(new cVX9PropDeveloper);
        cMemReferenceIStream in(data, static_cast<uint32>(size), referred.objects);
        if (developer->Read(in)) {
            const std::vector<uint8> first = Written(*developer, referred);
            cJNAutoRefCount<cVX9PropDeveloper> again(new cVX9PropDeveloper);
            cMemReferenceIStream back(first.data(), static_cast<uint32>(first.size()), referred.objects);
            if (!again->Read(back) || Written(*again, referred) != first)
                __builtin_trap();

            // A switch read part-way ends within as many steps as the vector has props, plus one.
            cVX9PropTimers& timers = developer->Timers();
            const size_t limit = timers.NightChangeProps().size() + 2;
            for (size_t step = 0; timers.PendingSwitch() != cVX9PropTimers::kSwitchNone; ++step) {
                if (step > limit)
                    __builtin_trap();
                timers.OnAnimationTick(201000);
            }
            timers.SwitchNightChangeProps(!timers.IsNight());
            developer->ToggleSignsAndLabels();
            developer->ToggleSignsAndLabels();
        }
    }
    if (referred.Held() != before)
        __builtin_trap();
}

// A reference to the referred object `i`, written under the address it is known by.
void Ref(cMemReferenceOStream& out, const Referred& referred, size_t i) {
    VX9WriteKWSerializable(out, static_cast<const cIKWUnknown*>(referred.addresses[i]));
}

using fuzzfile::WriteSeed;

// Records of a developer holding the referred objects, through its own reader (a hand-made record
// read, then written), one with a switch part-way.
void WriteSeeds(const std::string& folder) {
    Referred referred;
    cJNAutoRefCount<cVX9PropDeveloper> empty(new cVX9PropDeveloper);
    WriteSeed(folder + "/empty", Written(*empty, referred));

    cJNMemOStream plain;
    plain.SetUint16(5);
    plain.SetSint8(2);
    plain.SetSint8(1);
    for (uint32 v : {1u, 0u, 1u, 0u, 0u, 3u, 3u})
        plain.SetUint32(v);
    plain.SetUint8(1);
    // The record with references is spelled out by the stream that writes them.
    cMemReferenceOStream out(referred.addresses);
    out.SetVoid(plain.GetData(), plain.GetSize());
    out.SetUint32(2); // requesters: the wealth requester, then a prop (no requester: an empty place)
    Ref(out, referred, 3);
    Ref(out, referred, 0);
    for (int m = 0; m < 3; ++m)
        out.SetUint32(0);
    for (uint32 v : {1u, 1u, 1u, 150u}) // progress, a switch towards night, batch, tick time
        out.SetUint32(v);
    out.SetUint8(1);
    out.SetUint32(3); // night-change entries: the filter, the lamp, the plain prop
    Ref(out, referred, 4);
    Ref(out, referred, 0);
    Ref(out, referred, 2);
    out.SetUint32(1); // one trigger with the plain prop
    out.SetUint32(0x44);
    out.SetUint32(1);
    Ref(out, referred, 2);
    for (int list = 0; list < 3; ++list) {
        out.SetUint32(1);
        Ref(out, referred, 2);
    }
    out.SetUint8(0);
    out.SetUint32(1); // the signpost
    Ref(out, referred, 1);
    const std::vector<uint8> record(out.GetData(), out.GetData() + out.GetSize());
    cJNAutoRefCount<cVX9PropDeveloper> check(new cVX9PropDeveloper);
    cMemReferenceIStream in(record.data(), static_cast<uint32>(record.size()), referred.objects);
    if (!check->Read(in) || in.GetAvailable() != 0)
        std::fprintf(stderr, "the seed with a switch part-way does not read\n");
    WriteSeed(folder + "/switch_part_way", record);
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
