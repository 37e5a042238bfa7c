// Arbitrary bytes as the weather simulator's saved record. Nothing may crash, hang, read outside the
// record or allocate from an unchecked count. A record that is taken has maps of exactly its cell
// counts, writes again to a record that reads back to the same bytes, and survives a month, a week
// and a day of weather and moisture queries anywhere (no terrain is open).
//
// With VELDRANE_WRITE_SEEDS=<folder> set, the target first writes seeds as the simulator writes its
// record (cities of 64 x 32 and 16 x 16 cells after a complete simulation), for the committed corpus.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "city/city/vx9_city.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "sim/weather/vx9_weather_simulator.h"
#include "util/io/jn_mem_stream.h"

namespace {

void Framework() {
    static cKWFramework* framework = [] {
        auto* fw = new cKWFramework;
        cKWFramework::sSetFrameWork(fw);
        return fw;
    }();
    (void)framework;
}

std::vector<uint8> Written(const cVX9WeatherSimulator& weather) {
    cJNMemOStream out;
    if (!weather.Write(out))
        std::abort();
    return {out.GetData(), out.GetData() + out.GetSize()};
}

void WriteSeeds(const char* folder) {
    int n = 0;
    for (const auto& [x, z] : {std::pair{64, 32}, std::pair{16, 16}}) {
        cJNAutoRefCount<cVX9City> city(new cVX9City);
        city->SetSize(16.0f * float(x), 16.0f * float(z));
        QP::spCity = city;
        cJNAutoRefCount<cVX9WeatherSimulator> weather(new cVX9WeatherSimulator);
        weather->SetSeed(uint32(n + 1));
        weather->Init();
        weather->DoCompleteSimulation();
        const std::vector<uint8> bytes = Written(*weather);
        weather->Shutdown();
        QP::spCity = nullptr;
        const std::string path = std::string(folder) + "/seed_" + std::to_string(n++);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Framework();
    static bool seeded = [] {
        if (const char* folder = std::getenv("VELDRANE_WRITE_SEEDS"))
            WriteSeeds(folder);
        return true;
    }();
    (void)seeded;
    if (size > (1u << 22))
        return 0;
    cJNAutoRefCount<cVX9WeatherSimulator> weather(new cVX9WeatherSimulator);
    cJNMemIStream in(data, uint32(size));
    if (!weather->Read(in))
        return 0;
    const auto& s = weather->State();
    for (const auto* grid : {&s.temperature, &s.moisture, &s.baseMoisture}) {
        if (grid->size() != size_t(s.cellCountX))
            std::abort();
        for (const auto& row : *grid)
            if (row.size() != size_t(s.cellCountZ))
                std::abort();
    }
    const std::vector<uint8> again = Written(*weather);
    cJNAutoRefCount<cVX9WeatherSimulator> copy(new cVX9WeatherSimulator);
    cJNMemIStream in2(again.data(), uint32(again.size()));
    if (!copy->Read(in2) || Written(*copy) != again)
        std::abort();
    weather->Init();
    weather->DoMonthlySimulation(1);
    weather->DoWeeklySimulation();
    weather->DoDailyWind(730);
    for (float p : {-1.0e9f, -1.0f, 0.0f, 7.5f, 100.0f, 1.0e9f, NAN})
        (void)weather->GetMoistureValue(p, p);
    weather->SetManualMoistureAddition(-5.0f, -5.0f, 1.0e9f, 1.0e9f, 300.0f);
    weather->Shutdown();
    return 0;
}
