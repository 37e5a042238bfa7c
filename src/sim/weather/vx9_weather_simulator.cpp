#include "sim/weather/vx9_weather_simulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "city/city/vx9_city_interface.h"
#include "city/geometry/vx9_geometry_utilities.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/vx9_stream_operators.h"
#include "props/vx_property_help.h"
#include "props/vx_property_holder.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "sim/frame/sim_hold.h"
#include "sim/frame/sim_record_reader.h"
#include "sim/weather/weather_values.h"
#include "sim/weather/weather_water_areas.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "util/system/time/jn_date.h"

namespace {

// Bounds of what a stored record may hold: weather cells a side (a city of 4096 cells of 16 units
// has 4096), the write radius and the sea distance in cells.
constexpr int32 kMaxCellsPerSide = 4096;
constexpr int32 kMaxRadius = 64;

// Whole weather cells in a city side of `size` world units, within 0 .. the most a side may hold
// (-1 for a size that is no number).
int32 CellsOf(float size) {
    if (std::isnan(size))
        return -1;
    return int32(std::clamp(size * 0.0625f, 0.0f, float(kMaxCellsPerSide)));
}

void WriteWind(cIKWOStream& s, const cVX9WeatherSimulator::tWind& w) {
    s.SetFloat32(w.speed);
    s.SetFloat32(w.dx);
    s.SetFloat32(w.dz);
}

bool ReadWind(cIKWIStream& s, cVX9WeatherSimulator::tWind& w) {
    return s.GetFloat32(w.speed) && s.GetFloat32(w.dx) && s.GetFloat32(w.dz) &&
           VX9AllFinite({w.speed, w.dx, w.dz});
}

// Skips a 2-D byte grid of any size that the stream holds.
bool SkipByteGrid(cIKWIStream& s) {
    uint32 rows = 0, columns = 0;
    if (!s.GetUint32(rows) || !s.GetUint32(columns) || uint64(rows) * columns > s.GetAvailable())
        return false;
    return rows * columns == 0 || s.Skip(rows * columns);
}

} // namespace

cIKWUnknown* KWCOM_CreatecVX9WeatherSimulator() {
    return static_cast<cIVX9WeatherSimulator*>(new (std::nothrow) cVX9WeatherSimulator);
}
uint32 KWCOM_cVX9WeatherSimulatorCLSID() {
    return kVX9WeatherSimulatorCLSIDValue;
}

cVX9WeatherSimulator::cVX9WeatherSimulator() = default;

cVX9WeatherSimulator::~cVX9WeatherSimulator() {
    Shutdown();
}

bool cVX9WeatherSimulator::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIVX9WeatherSimulatorIID)
        *out = static_cast<cIVX9WeatherSimulator*>(this);
    else if (iid == kIKWMessageTarget2IID)
        *out = static_cast<cIKWMessageTarget2*>(this);
    else if (iid == kIKWSerializableIID)
        *out = static_cast<cIKWSerializable*>(this);
    else if (iid == kIVX9CityComponentIID)
        *out = static_cast<cIVX9CityComponent*>(this);
    else if (iid == kIVX9SavedSizeCheckIID)
        *out = static_cast<cIVX9SavedSizeCheck*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32 cVX9WeatherSimulator::Release() {
    if (mRefCount <= 1) {
        mRefCount = 1;
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32 cVX9WeatherSimulator::Hemisphere() const {
    return mCity ? mCity->GetWorldHemisphere() : QP::spCity ? QP::spCity->GetWorldHemisphere() : 1;
}

int32 cVX9WeatherSimulator::GetCurrentSeasonMonth() const {
    int32 month = 1;
    if (QP::spSimulator)
        QP::spSimulator->GetSimDate(nullptr, &month, nullptr, nullptr, nullptr);
    return VX9SeasonMonth(std::clamp(month, 1, 12), Hemisphere());
}

int32 cVX9WeatherSimulator::GetCurrentSeason() const {
    return VX9Season(GetCurrentSeasonMonth());
}

void cVX9WeatherSimulator::ReadSimulatorTunableValues() {
    cIKWPersistResourceManager* rm = QP::spRM;
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    const cKWPersistResourceKey key(kExemplarTypeID, kVX9WeatherTuningGroup, kVX9WeatherTuningInstance);
    if (!rm || !rm->GetResource(key, kIVXResExemplarIID, exemplar.AsPPVoidParam(), 0, nullptr) || !exemplar)
        return;
    const cIVXPropertyHolder* h = exemplar->AsIVXPropertyHolder();
    tState& s = mState;
    auto readFloat = [&](uint32 id, float& value) {
        float read = value;
        if (cVXPropertyHelp::GetPropertyValue(h, id, read) && std::isfinite(read))
            value = read;
    };
    cVXPropertyHelp::GetPropertyValue(h, 0xA7607D70, s.weeksPerPass);
    s.weeksPerPass = std::max(s.weeksPerPass, 1);
    cVXPropertyHelp::GetPropertyValue(h, 0xA7607D71, s.secondWeeks);
    s.secondWeeks = std::max(s.secondWeeks, 1);
    cVXPropertyHelp::GetPropertyValue(h, 0xA7607D72, s.writeRadius);
    s.writeRadius = std::clamp(s.writeRadius, 0, kMaxRadius);
    readFloat(0xA7607D73, s.baseTemperature);
    readFloat(0xA7607D74, s.swingA);
    s.swingA = std::clamp(s.swingA, 0.0f, 1.0f);
    readFloat(0xA7607D75, s.swingB);
    cVXPropertyHelp::GetPropertyValue(h, 0xA7607D76, s.seaDistance);
    s.seaDistance = std::clamp(s.seaDistance, 0, kMaxCellsPerSide);
    readFloat(0xA7607D77, s.seaFactor);
    s.seaFactor = std::max(s.seaFactor, 0.0f);
    readFloat(0xA7607D78, s.coolingPerHeight);
    readFloat(0xA7607D79, s.coolingPerWind);
    readFloat(0xA7607D7A, s.baseHumidity);
    readFloat(0xA7607D7B, s.humiditySwingA);
    s.humiditySwingA = std::clamp(s.humiditySwingA, 0.0f, 1.0f);
    readFloat(0xA7607D7C, s.humiditySwingB);
    float slope = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0xA7607D7D, slope) && std::isfinite(slope))
        s.slopeMoistureFactor = slope * 255.0f;
    readFloat(0xA7607D7E, s.valleyBonus);
    readFloat(0xA7607D7F, s.valleyThreshold);
    cVXPropertyHelp::GetPropertyValue(h, 0xA7607D80, s.keptValue);
    readFloat(0xA7607D86, s.defaultWind.speed);
    readFloat(0xA7607D87, s.defaultWind.dx);
    readFloat(0xA7607D88, s.defaultWind.dz);
    float angle = 0.0f;
    if (cVXPropertyHelp::GetPropertyValue(h, 0xA7607D89, angle) && std::isfinite(angle))
        mWindSpread = 0.5f * std::tan(std::clamp(angle, 0.0f, 179.0f) * std::numbers::pi_v<float> / 360.0f);
}

bool cVX9WeatherSimulator::Init() {
    if (mInitialised)
        return true;
    ReadSimulatorTunableValues();
    if (!mCity)
        VX9SimHold(mCity, QP::spCity);
    tState& s = mState;
    if (!mLoaded) {
        s.sizeX = mCity ? mCity->SizeX() : 0.0f;
        s.sizeZ = mCity ? mCity->SizeZ() : 0.0f;
        s.cellCountX = CellsOf(s.sizeX);
        s.cellCountZ = CellsOf(s.sizeZ);
        s.cellWidthX = s.cellWidthZ = 16.0f;
        s.inverseWidthX = s.inverseWidthZ = 0.0625f;
        const float cityWidthX = mCity ? mCity->CellWidthX() : 16.0f;
        const float cityWidthZ = mCity ? mCity->CellWidthZ() : 16.0f;
        s.cityCellsPerX = cityWidthX > 0.0f ? std::clamp(int32(16.0f / cityWidthX), 1, 16) : 1;
        s.cityCellsPerZ = cityWidthZ > 0.0f ? std::clamp(int32(16.0f / cityWidthZ), 1, 16) : 1;
        s.temperature.assign(size_t(s.cellCountX), std::vector<uint8>(size_t(s.cellCountZ), 127));
        s.moisture.assign(size_t(s.cellCountX), std::vector<uint8>(size_t(s.cellCountZ), 64));
        s.seaModeration.assign(size_t(s.cellCountX), std::vector<bool>(size_t(s.cellCountZ), false));
        s.baseMoisture.assign(size_t(s.cellCountX), std::vector<uint8>(size_t(s.cellCountZ), 0));
        GenerateMoistureVariation();
    }
    if (!mTerrain)
        VX9SimHold(mTerrain, QP::spTerrain);
    mRegistration.Register(this, "cVX9WeatherSimulator",
                           {kVX9IntervalMonth, kVX9IntervalWeek, kVX9IntervalDay}, kVX9AgentWhenEstablished,
                           {kVX9MsgCityInitComplete});
    if (!mLoaded)
        ResetWalk();
    // At least one cell a week, so that a pass always ends.
    s.cellsPerWeek = std::max(s.cellCountX * s.cellCountZ / std::max(s.weeksPerPass, 1), 1);
    // A loaded city keeps the month's ambient values it was saved with.
    if (!mLoaded) {
        s.humidity = s.baseHumidity;
        s.ambientTemperature = s.baseTemperature;
    }
    mInitialised = true;
    return true;
}

bool cVX9WeatherSimulator::Shutdown() {
    // What an Init cut short by a failed allocation took is let go as well: each step below does
    // nothing when there is nothing to undo.
    mRegistration.Unregister();
    VX9SimHold<cILNDTerrain>(mTerrain, nullptr);
    VX9SimHold<cIVX9City>(mCity, nullptr);
    mInitialised = false;
    return true;
}

void cVX9WeatherSimulator::ResetWalk() {
    // The walk's order comes from the simulator's own generator, so it is saved with it.
    mState.walk.SetSeed(mState.random.RandomUint32Uniform());
    mState.walk.SetPrimeMode(true);
    mState.walk.SetRect(cJNRect(0, 0, mState.cellCountX - 1, mState.cellCountZ - 1));
}

void cVX9WeatherSimulator::DoPostCityInit() {
    if (mPostCityInitDone)
        return;
    mPostCityInitDone = true;
    // A loaded city's maps, winds and generator are those it was saved with, the complete
    // simulation of its first start long since in them: running it again would leave the loaded
    // city apart from the one that went on without a save, and a city saved as loaded would not
    // save the records it came from.
    if (!mLoaded)
        DoCompleteSimulation();
}

void cVX9WeatherSimulator::DoCompleteSimulation() {
    DoMonthlySimulation(1);
    // A pass ends within cell count + 1 weekly steps (at least one cell each); the bound only guards
    // against a walk that could not end.
    const int64 limit = int64(mState.cellCountX) * mState.cellCountZ + 2;
    for (int64 i = 0; i < limit && !DoWeeklySimulation(); ++i) {
    }
}

void cVX9WeatherSimulator::Post(uint32 type, uint32 data2, uint32 data3, bool withData) const {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    auto* self = const_cast<cIVX9WeatherSimulator*>(static_cast<const cIVX9WeatherSimulator*>(this));
    message->SetVoid1(self);
    message->SetIKWUnknown(self);
    if (withData) {
        message->SetData2(data2);
        message->SetData3(data3);
    }
    server->MessagePost(message, false);
}

void cVX9WeatherSimulator::RebuildWaterAreas() {
    tState& s = mState;
    VX9MakeWaterAreaList(mTerrain, s.waterAreas, 3, 5, uint32(s.cellCountX), uint32(s.cellCountZ),
                         uint32(s.cellWidthX), uint32(s.cellWidthZ), nullptr);
    VX9RemoveWaterThatIsNotAtCityEdge(s.waterAreas, s.cellCountX, s.cellCountZ);
    VX9CalculateSeaTemperatureModeration(s.waterAreas, s.seaDistance, s.seaModeration);
}

void cVX9WeatherSimulator::DoMonthlySimulation(int32 month) {
    if (month == 1 && mTerrain)
        RebuildWaterAreas();
    GetNewCurrentAmbientValues(GetCurrentSeasonMonth());
    const int32 season = GetCurrentSeason();
    if (season != mState.lastSeason) {
        mState.lastSeason = season;
        mState.currentWind = mState.defaultWind;
        Post(kVX9MsgSeasonChanged, uint32(season), 0, true);
    }
}

void cVX9WeatherSimulator::GetNewCurrentAmbientValues(int32 m) {
    tState& s = mState;
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    s.ambientTemperature =
        s.baseTemperature * (1.0f + std::cos(twoPi * float(m - 8) / 12.0f) * s.swingA * s.swingB);
    s.humidity = s.baseHumidity *
                 (1.0f + std::cos(twoPi * float(m - 1) / 12.0f) * s.humiditySwingA * s.humiditySwingB);
    s.monthStartWind = s.monthEndWind;
    s.monthEndWind.speed = float(s.random.RandomDoubleRangeUniform(2.0, 4.0));
    // The wind blows from the edge with most water; ties go to x = 0, then z = 0, z = last, x = last.
    struct Edge {
        uint32 count;
        float dx, dz;
    };
    Edge edges[4] = {{0, 1.0f, 0.0f}, {0, 0.0f, 1.0f}, {0, -1.0f, 0.0f}, {0, 0.0f, -1.0f}};
    if (mTerrain) {
        const int32 cx = mTerrain->CellCountX(), cz = mTerrain->CellCountZ();
        for (int32 z = 0; z < cz; ++z) {
            edges[0].count += mTerrain->CellHasWater(0, uint32(z)) ? 1 : 0;
            edges[2].count += cx > 0 && mTerrain->CellHasWater(uint32(cx - 1), uint32(z)) ? 1 : 0;
        }
        for (int32 x = 0; x < cx; ++x) {
            edges[1].count += mTerrain->CellHasWater(uint32(x), 0) ? 1 : 0;
            edges[3].count += cz > 0 && mTerrain->CellHasWater(uint32(x), uint32(cz - 1)) ? 1 : 0;
        }
    }
    std::sort(std::begin(edges), std::end(edges), [](const Edge& a, const Edge& b) {
        if (a.count != b.count)
            return a.count < b.count;
        if (a.dx != b.dx)
            return a.dx < b.dx;
        return a.dz < b.dz;
    });
    const Edge& from = edges[3];
    double g = 0.0;
    // Draws beyond the unit range are drawn again; a spread of 0 turns nothing.
    for (int i = 0; i < 64; ++i) {
        g = mWindSpread * s.random.RandomDoubleGaussian();
        if (std::fabs(g) <= 1.0)
            break;
        g = 0.0;
    }
    const float gf = float(g), c = std::sqrt(1.0f - gf * gf);
    s.monthEndWind.dx = from.dx * c - from.dz * gf;
    s.monthEndWind.dz = from.dx * gf + from.dz * c;
    s.windMonth = m;
}

void cVX9WeatherSimulator::DoDailyWind(uint32 dayNumber) {
    const cJNDate date(dayNumber);
    // The wind month is a season month, so the day is compared by its season month too (in the
    // other hemisphere the calendar month would never match it).
    if (VX9SeasonMonth(int32(date.Month()), Hemisphere()) != mState.windMonth)
        return;
    tState& s = mState;
    const float t = float(int32(date.DayOfMonth()) - 1) / 30.0f;
    const tWind& a = s.monthStartWind;
    const tWind& b = s.monthEndWind;
    const float vx = a.speed * a.dx + (b.speed * b.dx - a.speed * a.dx) * t;
    const float vz = a.speed * a.dz + (b.speed * b.dz - a.speed * a.dz) * t;
    const float length = std::sqrt(vx * vx + vz * vz);
    s.currentWind.dx = length > 0.0f ? vx / length : vx;
    s.currentWind.dz = length > 0.0f ? vz / length : vz;
    s.currentWind.speed = a.speed + (b.speed - a.speed) * t;
}

float cVX9WeatherSimulator::GetAmbientWind(float* direction) const {
    if (direction) {
        direction[0] = mState.currentWind.dx;
        direction[1] = mState.currentWind.dz;
        VX9GeometryUtilities::ScaleVector2D(direction, mState.currentWind.speed);
    }
    return mState.currentWind.speed;
}

bool cVX9WeatherSimulator::DoWeeklySimulation() {
    tState& s = mState;
    bool passEnded = false;
    if (s.cellCountX > 0 && s.cellCountZ > 0) {
        int32 remaining = std::max(s.cellsPerWeek, 1);
        while (remaining > 0) {
            int32 x = 0, z = 0;
            if (s.walk.Next(x, z)) {
                SimulateCellTemperature(x, z);
                --remaining;
            } else {
                ResetWalk();
                Post(kVX9MsgTemperaturePassDone, 0, 0, true);
                passEnded = true;
            }
        }
    } else {
        passEnded = true;
    }
    SimulateMoisture(cJNRect(0, 0, s.cellCountX, s.cellCountZ));
    return passEnded;
}

void cVX9WeatherSimulator::SimulateCellTemperature(int32 cx, int32 cz) {
    const tState& s = mState;
    if (cx < 0 || cz < 0 || cx >= s.cellCountX || cz >= s.cellCountZ)
        return;
    float t = s.ambientTemperature + 273.0f;
    if (s.seaModeration[size_t(cx)][size_t(cz)])
        t += (s.baseTemperature - s.ambientTemperature) * s.seaFactor;
    const float altitude = mTerrain ? mTerrain->GetAltitudeAtVertex(cx, cz) : 0.0f;
    t -= altitude * s.coolingPerHeight + GetWindAtCell(cx, cz, nullptr) * s.coolingPerWind;
    WriteTemperatureValue(cx, cz, VX9TemperatureToTemperatureValue(t - 273.0f));
}

void cVX9WeatherSimulator::WriteTemperatureValue(int32 cx, int32 cz, int32 value) {
    tState& s = mState;
    const int32 r = s.writeRadius;
    if (r <= 0) {
        s.temperature[size_t(cx)][size_t(cz)] = uint8(value);
        return;
    }
    for (int32 x = std::max(cx - r, 0); x <= std::min(cx + r - 1, s.cellCountX - 1); ++x)
        for (int32 z = std::max(cz - r, 0); z <= std::min(cz + r - 1, s.cellCountZ - 1); ++z) {
            uint8& cell = s.temperature[size_t(x)][size_t(z)];
            cell = uint8((cell + value) / 2);
        }
}

bool cVX9WeatherSimulator::DoMessage(cIKWMessage2* message) {
    if (!message)
        return true;
    cJNAutoRefCount<cIKWMessage2Standard> standard;
    message->QueryInterface(kIKWMessage2StandardIID, standard.AsPPVoidParam());
    const uint32 dayNumber = standard ? standard->GetData1() : 0;
    switch (message->GetType()) {
    case kVX9MsgSimulatorDay:
        if (standard)
            DoDailyWind(dayNumber);
        break;
    case kVX9MsgSimulatorWeek:
        DoWeeklySimulation();
        break;
    case kVX9MsgSimulatorMonth:
        // The calendar month of the date the message carries.
        if (standard)
            DoMonthlySimulation(int32(cJNDate(dayNumber).Month()));
        break;
    case kVX9MsgCityInitComplete:
        DoPostCityInit();
        break;
    default:
        break;
    }
    return true;
}

bool cVX9WeatherSimulator::FitsCitySize(int32 cellsX, int32 cellsZ) const {
    if (!mLoaded)
        return true;
    const tState& s = mState;
    return int64(s.cellCountX) * s.cityCellsPerX == cellsX && int64(s.cellCountZ) * s.cityCellsPerZ == cellsZ;
}

bool cVX9WeatherSimulator::Write(cIKWOStream& stream) const {
    const tState& s = mState;
    stream.SetUint16(kStoredVersion);
    stream.SetSint32(s.cellCountX);
    stream.SetSint32(s.cellCountZ);
    for (float v : {s.cellWidthX, s.cellWidthZ, s.inverseWidthX, s.inverseWidthZ, s.sizeX, s.sizeZ})
        stream.SetFloat32(v);
    for (int32 v :
         {s.cityCellsPerX, s.cityCellsPerZ, s.weeksPerPass, s.secondWeeks, s.writeRadius, s.lastSeason})
        stream.SetSint32(v);
    for (float v : {s.baseTemperature, s.swingA, s.swingB, s.ambientTemperature})
        stream.SetFloat32(v);
    stream << s.temperature << s.seaModeration;
    stream.SetUint32(uint32(s.waterAreas.size()));
    for (const cJNRect& r : s.waterAreas)
        stream << r;
    if (!s.walk.Write(stream))
        return false;
    stream.SetSint32(s.cellsPerWeek);
    stream.SetSint32(s.seaDistance);
    for (float v : {s.seaFactor, s.coolingPerHeight, s.coolingPerWind})
        stream.SetFloat32(v);
    stream << s.moisture << s.baseMoisture;
    for (float v : {s.humidity, s.baseHumidity, s.humiditySwingA, s.humiditySwingB, s.slopeMoistureFactor,
                    s.valleyBonus, s.valleyThreshold})
        stream.SetFloat32(v);
    stream.SetUint32(s.keptValue);
    for (const tWind* w : {&s.defaultWind, &s.currentWind, &s.monthStartWind, &s.monthEndWind})
        WriteWind(stream, *w);
    stream << s.random;
    stream.SetSint32(s.windMonth);
    return !stream.GetError();
}

bool cVX9WeatherSimulator::Read(cIKWIStream& stream) {
    uint16 version = 0;
    if (!VX9ReadSimVersion(stream, 0, kStoredVersion, version))
        return false;
    tState s;
    if (!stream.GetSint32(s.cellCountX) || !stream.GetSint32(s.cellCountZ) || s.cellCountX < 0 ||
        s.cellCountZ < 0 || s.cellCountX > kMaxCellsPerSide || s.cellCountZ > kMaxCellsPerSide)
        return false;
    for (float* v : {&s.cellWidthX, &s.cellWidthZ, &s.inverseWidthX, &s.inverseWidthZ, &s.sizeX, &s.sizeZ})
        if (!stream.GetFloat32(*v))
            return false;
    // The cells are 16 units a side whatever the city's cells; the size is that of the cell counts.
    if (s.cellWidthX != 16.0f || s.cellWidthZ != 16.0f || s.inverseWidthX != 0.0625f ||
        s.inverseWidthZ != 0.0625f || !VX9AllFinite({s.sizeX, s.sizeZ}) || CellsOf(s.sizeX) != s.cellCountX ||
        CellsOf(s.sizeZ) != s.cellCountZ)
        return false;
    for (int32* v :
         {&s.cityCellsPerX, &s.cityCellsPerZ, &s.weeksPerPass, &s.secondWeeks, &s.writeRadius, &s.lastSeason})
        if (!stream.GetSint32(*v))
            return false;
    if (s.cityCellsPerX < 1 || s.cityCellsPerX > 16 || s.cityCellsPerZ < 1 || s.cityCellsPerZ > 16 ||
        s.weeksPerPass < 1 || s.secondWeeks < 1 || s.writeRadius < 0 || s.writeRadius > kMaxRadius ||
        s.lastSeason < -1 || s.lastSeason > 3)
        return false;
    for (float* v : {&s.baseTemperature, &s.swingA, &s.swingB, &s.ambientTemperature})
        if (!stream.GetFloat32(*v) || !std::isfinite(*v))
            return false;
    if (!VX9ReadSimByteGrid(stream, s.cellCountX, s.cellCountZ, s.temperature) ||
        !VX9ReadSimBoolGrid(stream, s.cellCountX, s.cellCountZ, s.seaModeration))
        return false;
    uint32 areas = 0;
    if (!VX9ReadSimCount(stream, 16, uint32(s.cellCountX * s.cellCountZ), areas))
        return false;
    s.waterAreas.resize(areas);
    for (cJNRect& r : s.waterAreas)
        if (!VX9ReadSimRect(stream, s.cellCountX, s.cellCountZ, r))
            return false;
    if (!s.walk.Read(stream))
        return false;
    const cJNRect& walked = s.walk.Rect();
    if (walked.left != 0 || walked.top != 0 || walked.right != std::max(s.cellCountX - 1, 0) ||
        walked.bottom != std::max(s.cellCountZ - 1, 0) || !s.walk.IsPrimeMode())
        return false;
    if (!stream.GetSint32(s.cellsPerWeek) || !stream.GetSint32(s.seaDistance) || s.seaDistance < 0 ||
        s.seaDistance > kMaxCellsPerSide)
        return false;
    s.cellsPerWeek = std::max(s.cellsPerWeek, 1);
    for (float* v : {&s.seaFactor, &s.coolingPerHeight, &s.coolingPerWind})
        if (!stream.GetFloat32(*v) || !std::isfinite(*v))
            return false;
    if (!VX9ReadSimByteGrid(stream, s.cellCountX, s.cellCountZ, s.moisture) ||
        !VX9ReadSimByteGrid(stream, s.cellCountX, s.cellCountZ, s.baseMoisture))
        return false;
    for (float* v : {&s.humidity, &s.baseHumidity, &s.humiditySwingA, &s.humiditySwingB,
                     &s.slopeMoistureFactor, &s.valleyBonus, &s.valleyThreshold})
        if (!stream.GetFloat32(*v) || !std::isfinite(*v))
            return false;
    if (!stream.GetUint32(s.keptValue))
        return false;
    for (tWind* w : {&s.defaultWind, &s.currentWind, &s.monthStartWind, &s.monthEndWind})
        if (!ReadWind(stream, *w))
            return false;
    if (version < 2) {
        // Older records carry wind samples and two grids that nothing uses any more.
        uint32 samples = 0;
        if (!VX9ReadSimCount(stream, 16, 1u << 20, samples) || !stream.Skip(samples * 16) ||
            !SkipByteGrid(stream) || !SkipByteGrid(stream))
            return false;
    }
    stream >> s.random;
    if (!stream.GetSint32(s.windMonth) || s.windMonth < -1 || s.windMonth > 12 || stream.GetError())
        return false;
    mState = std::move(s);
    mLoaded = true;
    return true;
}
