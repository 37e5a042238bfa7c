#include "script/advice/advice_script_host.h"

#include "os/alerts.h"

namespace {

cIVX9AdviceScriptHost& NobodyHome() {
    static cIVX9AdviceScriptHost host;
    return host;
}

cIVX9AdviceScriptHost*& Installed() {
    static cIVX9AdviceScriptHost* host = nullptr;
    return host;
}

} // namespace

void cIVX9AdviceScriptHost::MessageBox(const char* caption, const char* text) {
    MacDebug::MessageToConsole("%s: %s", caption ? caption : "", text ? text : "");
}

cIVX9AdviceScriptHost& VX9AdviceScriptHost() {
    return Installed() ? *Installed() : NobodyHome();
}

void VX9SetAdviceScriptHost(cIVX9AdviceScriptHost* host) {
    Installed() = host;
}
