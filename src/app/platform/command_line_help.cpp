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

// The lines fit a terminal of 80 columns: a longer one wraps into the column of switch names.
const char* CommandLineHelpText() {
    return "Usage: veldrane4 [switches]\n"
           "A switch is -name or -name:value (the prefix may also be / or \\; names in any\n"
           "letter case). The switches most used are below; a switch the game does not\n"
           "know is ignored, as is a value that does not read.\n"
           "  -w, -f                      in a window, or full screen (-w wins when both\n"
           "                              are given)\n"
           "  -r<width>x<height>[x<depth>]\n"
           "                              the screen size, e.g. -r1280x1024; a size that\n"
           "                              is not a start-up size is replaced unless\n"
           "                              -CustomResolution:on is given\n"
           "  -d:<driver>                 the 3D driver: OpenGL, soft, dx, or a driver's\n"
           "                              class id in hex\n"
           "  -l:<language>               the language of this run, e.g. -l:English\n"
           "  -intro:off                  the splash picture in place of the intro\n"
           "  -audio:on|off, -music:on|off\n"
           "                              sound effects (and the whole audio system);\n"
           "                              music\n"
           "  -g:pause                    the game pauses while its window is not in\n"
           "                              front\n"
           "  -DataDir:<folder>           the game data (default: the folder\n"
           "                              \"Veldrane 4 Data\" beside the program; a\n"
           "                              relative path is taken from the program's folder)\n"
           "  -UserDir:<folder>           the player's folder: an absolute path to a folder\n"
           "                              that exists and this user may write\n"
           "  -configure                  the configuration dialog first\n"
           "  -progress:load|obliterate   the progress screen for a few seconds\n"
           "  -NewCity                    found a large city at once and show it\n"
           "  -StarterProps               with -NewCity, a few houses, trees and signs\n"
           "                              placed in the new city\n"
           "  -StarterPieces[:<0-3>]      with -NewCity, road pieces laid on a hill in the\n"
           "                              new city, the view turned to the rotation given\n"
           "  -StarterSite                with -NewCity, a building site with a crane and a\n"
           "                              few site props near the city's centre\n"
           "  -Establish                  with -NewCity, the new city established at once\n"
           "                              (its buildings then grow where zoned)\n"
           "  -SimSpeed:<0-2>             a new city's simulation started at that speed\n"
           "                              (0 slow, as every new city starts, 2 fast)\n"
           "  -RoadDrag:<x1>,<z1>,<x2>,<z2>[,<network>]  once the city is started, a road\n"
           "                              (or the network named) dragged from one cell to\n"
           "                              the other and built as a player would\n"
           "  -ZoneDrag:<zone>,<x1>,<z1>,<x2>,<z2>  once the city is started (after a\n"
           "                              dragged road), the cells zoned to the zone type\n"
           "                              (1 to 9) as a player would\n"
           "  -Tool:<tool>                once the city shows, the tool taken: a network\n"
           "                              (e.g. Road), a zone (ZoneResidentialLow ...\n"
           "                              ZoneIndustrialHigh), Dezone or Demolish; drag\n"
           "                              with the left button\n"
           "  -CityZoom:<0-4>             the zoom the city view starts at (0 farthest,\n"
           "                              4 nearest)\n"
           "  -LuaScript:<file>           run a script of the user data folder or the test\n"
           "                              scripts at start, with the full Lua libraries\n"
           "                              (repeatable)\n"
           "  -x:<cheat>                  a cheat code (repeatable)\n"
           "  --help, -h, -?              this text\n"
           "Switches given here replace the same switches that the platform preferences\n"
           "add.\n";
}
