#include "util/text/jn_app_cmd_line.h"

void cJNAppCmdLine::FixCommandLine(cIKWCmdLine& /*cmdLine*/, const cIKWString* /*appPath*/) {}
