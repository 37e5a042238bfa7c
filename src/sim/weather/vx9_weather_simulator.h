// cVX9WeatherSimulator: the city's climate on a coarse grid of weather cells 16 world units a side.
// Each month it sets the ambient temperature and humidity of the season and draws the wind the
// month will end with; each day the wind drifts toward it; each week a slice of the cells (chosen by
// a random walk, so that a full pass takes the weeks-per-pass of the tuning) has its temperature
// renewed from the ambient value, the height and the sea, and the ground moisture of the whole map is
// recomputed from a background pattern, the lie of the land, the humidity and the wind. The open water
// at the city's edges is found each January.
//
// Every draw comes from one generator (seeded from the clock seam unless SetSeed is called) that is
// saved with the record, so a city saved and loaded carries on exactly as it would have.
//
// Stored form (version 2; versions 0 and 1 are read, their extra fields skipped): u16 version, s32
// cell counts X and Z, six f32 (cell widths, inverse widths, city size), six s32 (city cells per
// weather cell X and Z, weeks per pass, second weeks value, write radius, last season), four f32
// (base temperature, swing A and B, ambient temperature), the temperature map (byte grid), the
// sea-moderation map (bool grid), a u32 count of water areas and each as four s32, the temperature
// walk, s32 cells per week and sea distance, three f32 (sea factor, cooling per height and per wind
// speed), the moisture and base moisture maps (byte grids), seven f32 (humidities and moisture
// tuning), a u32 kept for the tuning, four winds (f32 speed, two f32 direction), the generator and
// the s32 wind month. A record that does not fit (maps of another size than its counts, a walk over
// another rectangle, values out of their ranges) is refused and leaves the simulator as it was.
#pragma once

#include <vector>

#include "city/city/vx9_city_component.h"
#include "framework/messages/kw_message2.h"
#include "sim/frame/sim_agent_registration.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "util/data/jn_geometry.h"
#include "util/data/random_iterator.h"
#include "util/io/kw_stream.h"
#include "util/system/random/jn_random.h"

class cILNDTerrain;
class cIVX9City;

inline constexpr uint32 kVX9WeatherSimulatorCLSIDValue = 0x2990C1BC;
inline constexpr uint32 kVX9WeatherTuningGroup = 0x7A4A8458;
inline constexpr uint32 kVX9WeatherTuningInstance = 0x1A2FDB6B;

// The class factory pair: a new simulator (null when out of memory) and its class id.
cIKWUnknown* KWCOM_CreatecVX9WeatherSimulator();
uint32 KWCOM_cVX9WeatherSimulatorCLSID();

class cVX9WeatherSimulator final : public cIVX9WeatherSimulator,
                                   public cIKWMessageTarget2,
                                   public cIKWSerializable,
                                   public cIVX9CityComponent,
                                   public cIVX9SavedSizeCheck {
public:
    static constexpr uint16 kStoredVersion = 2;

    struct tWind {
        float speed = 3.0f;
        float dx = 1.0f, dz = 0.0f;
    };

    // Everything the record holds, in its order.
    struct tState {
        int32 cellCountX = 0, cellCountZ = 0;
        float cellWidthX = 16.0f, cellWidthZ = 16.0f, inverseWidthX = 0.0625f, inverseWidthZ = 0.0625f;
        float sizeX = 0.0f, sizeZ = 0.0f;
        int32 cityCellsPerX = 1, cityCellsPerZ = 1, weeksPerPass = 8, secondWeeks = 8, writeRadius = 1;
        int32 lastSeason = -1;
        float baseTemperature = 24.0f, swingA = 0.5f, swingB = 0.5f, ambientTemperature = 24.0f;
        std::vector<std::vector<uint8>> temperature;
        std::vector<std::vector<bool>> seaModeration;
        std::vector<cJNRect> waterAreas;
        RandomIterator walk;
        int32 cellsPerWeek = 1, seaDistance = 6;
        float seaFactor = 0.95f, coolingPerHeight = 0.0035f, coolingPerWind = 0.25f;
        std::vector<std::vector<uint8>> moisture, baseMoisture;
        float humidity = 0.5f, baseHumidity = 0.5f, humiditySwingA = 0.5f, humiditySwingB = 0.4f;
        float slopeMoistureFactor = 128.0f, valleyBonus = 0.12f, valleyThreshold = 4.0f;
        uint32 keptValue = 64;
        tWind defaultWind{3.0f, 0.0f, 1.0f}, currentWind, monthStartWind, monthEndWind;
        cJNRandom random;
        int32 windMonth = -1;
    };

    cVX9WeatherSimulator();
    ~cVX9WeatherSimulator();

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    int32 GetCurrentSeasonMonth() const override;
    int32 GetCurrentSeason() const override;
    void DoPostCityInit() override;
    float CellWidthX() const override { return mState.cellWidthX; }
    float CellWidthZ() const override { return mState.cellWidthZ; }
    int32 CellCountX() const override { return mState.cellCountX; }
    int32 CellCountZ() const override { return mState.cellCountZ; }
    uint8 GetMoistureValue(float x, float z) const override;
    uint32 GetMoistureType(float x, float z) const override { return GetMoistureValue(x, z) / 16u; }
    const std::vector<std::vector<uint8>>* GetMoistureValueMap() const override {
        return mInitialised ? &mState.moisture : nullptr;
    }
    void UpdateMoisture(float x0, float z0, float x1, float z1) override;
    void SetManualMoistureAddition(float x1, float z1, float x2, float z2, float moisture) override;
    float GetHumidity(float, float) const override { return 0.5f + 0.5f * mState.baseHumidity; }
    float GetAmbientWind(float* direction) const override;
    float GetWindAtCell(int32, int32, float* direction) const override { return GetAmbientWind(direction); }

    bool DoMessage(cIKWMessage2* message) override;
    bool Write(cIKWOStream& stream) const override;
    bool Read(cIKWIStream& stream) override;
    uint32 GetKWCLSID() const override { return kVX9WeatherSimulatorCLSIDValue; }
    bool FitsCitySize(int32 cellsX, int32 cellsZ) const override;

    // The steps the clock drives; public for the tests and the complete simulation.
    void DoMonthlySimulation(int32 month);
    bool DoWeeklySimulation();
    void DoDailyWind(uint32 dayNumber);
    void DoCompleteSimulation();
    // Recomputes the moisture of the half-open cell rectangle [left, right) x [top, bottom).
    void SimulateMoisture(const cJNRect& cells);
    void GenerateMoistureVariation();
    void ReadSimulatorTunableValues();
    // Reseeds the generator (tests; a game seeds it from the clock).
    void SetSeed(uint32 seed) { mState.random.Seed(seed); }
    const tState& State() const { return mState; }

private:
    void GetNewCurrentAmbientValues(int32 seasonMonth);
    void SimulateCellTemperature(int32 cx, int32 cz);
    void WriteTemperatureValue(int32 cx, int32 cz, int32 value);
    void ResetWalk();
    void RebuildWaterAreas();
    void Post(uint32 type, uint32 data2, uint32 data3, bool withData) const;
    uint32 Hemisphere() const;

    uint32 mRefCount = 0;
    bool mInitialised = false;
    bool mLoaded = false;
    bool mPostCityInitDone = false;
    cIVX9City* mCity = nullptr;
    cILNDTerrain* mTerrain = nullptr;
    cVX9SimAgentRegistration mRegistration;
    float mWindSpread = 0.25f;
    tState mState;
};
