// Arbitrary bytes as a graph of objects, saved as a city and loaded again: every object reachable
// from the root must come back with each of its references, a reference to an object without a
// serialisable face as a null one. The objects refer to many objects one after the other, frame
// their references with a byte length patched in afterwards (asking the record for positions and
// seeking back), and write references over bytes already written, so that the serializer's
// batches of references meet every way an object can look at its record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "framework/core/kw_framework.h"
#include "ground/kw_unknown.h"
#include "persist/savegame/slot_nodes.h"

using namespace savetest;

namespace {

class cPlainObject final : public cJNUnknown {};

// Reads the bytes one at a time, zeros once they run out.
struct cBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8 Next() { return at < size ? data[at++] : 0; }
};

std::vector<cJNAutoRefCount<cSlotNode>> MakeGraph(cBytes& bytes, cPlainObject* plain) {
    const uint32 n = 1 + bytes.Next() % 48;
    std::vector<cJNAutoRefCount<cSlotNode>> nodes;
    for (uint32 i = 0; i < n; ++i) {
        const uint8 b = bytes.Next();
        nodes.emplace_back(new cSlotNode(kSlotNodeClassBase + b % kSlotNodeClassCount));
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
            const uint8 kind = (c & 0x40) ? kSlotOverwritten : kSlotPlain;
            switch (c % 4) {
            case 0:
                nodes[i]->Add(kind, nullptr);
                break;
            case 1:
                nodes[i]->Add(kind, plain);
                break;
            default:
                nodes[i]->Add(kind, static_cast<cIKWSerializable*>(nodes[(c >> 2) % n].get()));
                break;
            }
        }
    }
    return nodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        RegisterSlotNodeClasses();
        return fw;
    }();
    (void)framework;
    static const std::string path = fuzzfile::ScratchPath("saved_city_roundtrip");
    const cJNString file(path.c_str());

    cJNAutoRefCount<cPlainObject> plain(new cPlainObject);
    cBytes bytes{data, size};
    std::vector<cJNAutoRefCount<cSlotNode>> nodes = MakeGraph(bytes, plain);
    if (!SaveSlotGraph(file, nodes[0]))
        std::abort();
    cJNAutoRefCount<cSlotNode> copy = LoadSlotGraph(file);
    std::vector<cJNAutoRefCount<cSlotNode>> held;
    if (!copy || !SameSlotGraph(nodes[0], copy, static_cast<uint32>(nodes.size()), held))
        std::abort();
    BreakSlotLinks(nodes);
    BreakSlotLinks(held);
    return 0;
}
