// The application's host of the city and the answers the city falls back on while there is none:
// debug functions off, no city being rebuilt, message server 2 pumped directly.
#include "city/city/vx9_city_host.h"

#include "framework/core/qp_pointers.h"
#include "framework/messages/kw_message2.h"
#include "util/system/time/jn_timer.h"

namespace {

cIVX9CityHost* gHost = nullptr;

} // namespace

void VX9SetCityHost(cIVX9CityHost* host) { gHost = host; }

cIVX9CityHost* VX9GetCityHost() { return gHost; }

bool VX9CityDebugFunctionalityEnabled() { return gHost && gHost->GetDebugFunctionalityEnabled(); }

cIKWPersistDBSegment* VX9CityObliteratedSegment() { return gHost ? gHost->GetObliteratedCitySegment() : nullptr; }

bool VX9CityRunMessageServer2Pump(uint32 minRounds, uint32 maxRounds, uint32 maxMilliseconds) {
    if (gHost)
        return gHost->RunMessageServer2Pump(minRounds, maxRounds, maxMilliseconds);
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return false;
    cJNTimer timer(cJNTimer::kMilliseconds);
    timer.Start();
    for (uint32 round = 0; round < maxRounds && server->GetMessageQueueSize() != 0; ++round) {
        server->OnTick(0);
        if (round >= minRounds && timer.GetElapsedTime() > maxMilliseconds)
            break;
    }
    return true;
}

void VX9HoldMessageServer(cIKWMessageServer2*& held, bool& set, cIKWMessageServer2* server) {
    if (server)
        server->AddRef();
    if (held)
        held->Release();
    held = server;
    set = server != nullptr;
}
