// Arbitrary bytes as the ordinance simulator's stored record, its ordinances standing for fixture
// ordinances. Nothing may crash, hang or allocate from an unchecked count; a record that reads
// must write again and read back to the same bytes, and the monthly pass must run over it.
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds into that folder.
#include <cstdint>
#include <cstdlib>

#include "sim/ordinance/ordinance_fixture.h"
#include "sim/ordinance/vx9_ordinance_simulator.h"
#include "sim/sim_fuzz_records.h"

namespace {

struct Table {
    cJNAutoRefCount<simtest::FixtureOrdinance> a{new simtest::FixtureOrdinance(0xA1)};
    cJNAutoRefCount<simtest::FixtureOrdinance> b{new simtest::FixtureOrdinance(0xB2)};
    std::vector<cIKWSerializable*> in{a.get(), b.get()};
    std::vector<const void*> out{static_cast<cIVX9Ordinance*>(a.get()), static_cast<cIVX9Ordinance*>(b.get())};
};

void WriteSeeds(const std::string& folder) {
    Table t;
    cJNAutoRefCount<cVX9OrdinanceSimulator> sim(new cVX9OrdinanceSimulator);
    t.a->conditions = true;
    t.a->enact = -300;
    sim->AddOrdinance(t.a.get());
    sim->AddOrdinance(t.b.get());
    sim->SetOrdinanceOn(0xA1, true);
    simfuzz::WriteSeed(folder + "/simulator", 0, simfuzz::Written(*sim, t.out));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Table t;
    cJNAutoRefCount<cVX9OrdinanceSimulator> sim(new cVX9OrdinanceSimulator);
    if (!simfuzz::ReadBytes(*sim, data + 1, size - 1, t.in))
        return 0;
    const std::vector<uint8> first = simfuzz::Written(*sim, t.out);
    cJNAutoRefCount<cVX9OrdinanceSimulator> again(new cVX9OrdinanceSimulator);
    if (!simfuzz::ReadBytes(*again, first.data(), first.size(), t.in) || simfuzz::Written(*again, t.out) != first)
        __builtin_trap();
    sim->DoMonthlyPass();
    return 0;
}
