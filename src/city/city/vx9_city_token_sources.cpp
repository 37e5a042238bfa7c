#include "city/city/vx9_city_token_sources.h"

#include "city/city/vx9_city_interface.h"
#include "city/simulator/vx9_simulator_interface.h"
#include "framework/core/qp_pointers.h"
#include "props/strings/vx_detokenizer_game_sources.h"

namespace {

bool CityName(cIKWString& out) {
    if (QP::spCity == nullptr)
        return false;
    QP::spCity->GetCityName(out);
    return true;
}

bool MayorName(cIKWString& out) {
    if (QP::spCity == nullptr)
        return false;
    QP::spCity->GetMayorName(out);
    return true;
}

bool SimulationYear(int64& year) {
    if (QP::spSimulator == nullptr)
        return false;
    int32 y = 0;
    QP::spSimulator->GetSimDate(&y, nullptr, nullptr, nullptr, nullptr);
    year = y;
    return true;
}

} // namespace

void VX9InstallCityTokenSources() {
    tVXDetokenizerGameSources& sources = VXDetokenizerGameSources();
    sources.cityName = &CityName;
    sources.mayorName = &MayorName;
    sources.simulationYear = &SimulationYear;
}

void VX9RemoveCityTokenSources() {
    tVXDetokenizerGameSources& sources = VXDetokenizerGameSources();
    if (sources.cityName == &CityName)
        sources.cityName = nullptr;
    if (sources.mayorName == &MayorName)
        sources.mayorName = nullptr;
    if (sources.simulationYear == &SimulationYear)
        sources.simulationYear = nullptr;
}
