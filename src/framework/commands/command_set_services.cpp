#include "framework/commands/command_set_services.h"

namespace {

cKWCommandSetServices& Installed() {
    static cKWCommandSetServices services;
    return services;
}

} // namespace

void KWSetCommandSetServices(const cKWCommandSetServices& services) {
    Installed() = services;
}

void KWClearCommandSetServices() {
    Installed() = cKWCommandSetServices{};
}

const cKWCommandSetServices& KWGetCommandSetServices() {
    return Installed();
}

bool VX9GetIsInCity() {
    return Installed().city != nullptr;
}
