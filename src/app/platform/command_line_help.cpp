#include "app/platform/command_line_help.h"

#include <strings.h>

bool IsCommandLineHelpRequest(int argc, const char* const* argv) {
    static const char* const kRequests[] = {"--help", "-help", "/help", "-h", "/h", "-?", "/?"};
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        for (const char* request : kRequests)
            if (::strcasecmp(argv[i], request) == 0)
                return true;
    }
    return false;
}

const char* CommandLineHelpText() {
    return "Usage: veldrane4 [switches]\n"
           "A switch is -name or -name:value (the prefix may also be / or \\; names in any letter case).\n"
           "The switches most used are below; a switch the game does not know is ignored, as is a value\n"
           "that does not read.\n"
           "  -w, -f                      in a window, or full screen (-w wins when both are given)\n"
           "  -r<width>x<height>[x<depth>]  the screen size, e.g. -r1280x1024; a size that is not a\n"
           "                              start-up size is replaced unless -CustomResolution:on is given\n"
           "  -d:<driver>                 the 3D driver: OpenGL, soft, dx, or a driver's class id in hex\n"
           "  -l:<language>               the language of this run, e.g. -l:English\n"
           "  -intro:off                  the splash picture in place of the intro\n"
           "  -audio:on|off, -music:on|off  sound effects (and the whole audio system); music\n"
           "  -g:pause                    the game pauses while its window is not in front\n"
           "  -DataDir:<folder>           the game data (default: the folder \"Veldrane 4 Data\" beside the program;\n"
           "                              a relative path is taken from the program's folder)\n"
           "  -UserDir:<folder>           the player's folder: an absolute path to a folder that exists and\n"
           "                              this user may write\n"
           "  -configure                  the configuration dialog first\n"
           "  -progress:load|obliterate   the progress screen for a few seconds\n"
           "  -NewCity                    found a large city at once and show it\n"
           "  -StarterProps               with -NewCity, a few houses, trees and signs placed in the new city\n"
           "  -CityZoom:<0-4>             the zoom the city view starts at (0 farthest, 4 nearest)\n"
           "  -LuaScript:<file>           run a script of the user data folder or the test scripts at\n"
           "                              start, with the full Lua libraries (repeatable)\n"
           "  -x:<cheat>                  a cheat code (repeatable)\n"
           "  --help, -h, -?              this text\n"
           "Switches given here replace the same switches that the platform preferences add.\n";
}
