// Every disturbance the tests of this folder run their paths under: each fault of IoFaults that a
// writer must get through (all but writes that take nothing, which must fail them), and a storm of
// signals. A test takes them as parameters, starts one around the calls it checks, and
// checks by its counter that it reached them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "interrupted_io/io_faults.h"
#include "interrupted_io/signal_storm.h"

namespace iofaults {

struct Disturbance {
    const char* name;
    std::function<std::shared_ptr<void>()> start; // on while what it returns lives
    uint64_t (*count)();                          // faults made or signals handled so far
};

inline const Disturbance kDisturbances[] = {
    {"OneByte", [] { return std::make_shared<IoFaults>(Fault::kOneByte); }, &IoFaults::Made},
    {"Half", [] { return std::make_shared<IoFaults>(Fault::kHalf); }, &IoFaults::Made},
    {"EveryOtherInterrupted", [] { return std::make_shared<IoFaults>(Fault::kEveryOtherInterrupted); },
     &IoFaults::Made},
    {"Mixed", [] { return std::make_shared<IoFaults>(Fault::kMixed); }, &IoFaults::Made},
    {"SyncAndCloseInterrupted", [] { return std::make_shared<IoFaults>(Fault::kSyncAndCloseInterrupted); },
     &IoFaults::Made},
    {"SignalStorm", [] { return std::make_shared<SignalStorm>(); }, &SignalStorm::Handled},
};

inline std::string DisturbanceName(const ::testing::TestParamInfo<Disturbance>& info) {
    return info.param.name;
}

// The bytes of a file, to compare a disturbed run's with an undisturbed one's.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// For INSTANTIATE_TEST_SUITE_P(Disturbances, Suite, VD_EACH_DISTURBANCE).
#define VD_EACH_DISTURBANCE ::testing::ValuesIn(::iofaults::kDisturbances), ::iofaults::DisturbanceName

} // namespace iofaults
