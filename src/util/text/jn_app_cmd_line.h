// The platform's hook for repairing the application's command line before the framework reads it.
#pragma once

class cIKWCmdLine;
class cIKWString;

class cJNAppCmdLine {
public:
    // Leaves the command line unchanged: on this platform the process receives its arguments
    // already split. appPath may be null.
    static void FixCommandLine(cIKWCmdLine& cmdLine, const cIKWString* appPath);
};
