#include "city/simulator/city_clock_fixture.h"
#include "framework/messages/kw_message_server2.h"

namespace citytest {

cIKWMessageServer2* NewMessageServer() {
    return new cKWMessageServer2;
}

void DeliverPosted(cIKWMessageServer2* server) { static_cast<cKWMessageServer2*>(server)->OnTick(0); }

} // namespace citytest
