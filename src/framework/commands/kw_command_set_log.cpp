#include "framework/commands/kw_command_set_log.h"

#include <cstdarg>

#include "framework/commands/log/kw_log.h"
#include "framework/core/kw_framework_interface.h"
#include "os/alerts.h"
#include "util/text/jn_string.h"

void KWCommandSetLog(const char* format, ...) {
    cJNString text;
    va_list args;
    va_start(args, format);
    text.VSprintf(format, args);
    va_end(args);

    void* found = nullptr;
    cIKWFrameWork* framework = JNGetFramework();
    if (framework && framework->GetSystemService(nKWLog::kServiceID, nKWLog::kIServiceIID, &found) && found) {
        auto* log = static_cast<nKWLog::cIService*>(found);
        log->Output(kKWCommandSetLogGroup, "%s\n", text.ToChar());
        log->Release();
        return;
    }
    MacDebug::MessageToConsole("%s: %s", kKWCommandSetLogGroup, text.ToChar());
}
