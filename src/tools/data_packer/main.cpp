// veldrane_pack_data [--depfile <file> <target>] <sources> <data folder> <folder beside the program>: packs
// the starter data. Errors are printed as "file:line: message", as compilers print theirs, and fail
// the run (exit 1); arguments it cannot use print the usage (exit 2).
#include <cstdio>
#include <cstring>

#include "platform/desktop/desktop_hooks.h"
#include "tools/data_packer/data_packer.h"

namespace {

void Usage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--depfile <file> <target>] <sources> <data folder> <folder beside the program>\n"
                 "  Packs the text sources (the project's data/ folder) into the game's data folder and\n"
                 "  the files beside the program. --depfile writes the make rule of <target> on what the\n"
                 "  run read and made, for the build to pack again when any of it changes or goes.\n",
                 program);
}

} // namespace

int main(int argc, char** argv) {
    platform::InstallDesktopHooks();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout, argv[0]);
        return 0;
    }
    int first = 1;
    const char *dependencyFile = "", *dependencyTarget = "";
    if (argc > 3 && std::strcmp(argv[1], "--depfile") == 0) {
        dependencyFile = argv[2];
        dependencyTarget = argv[3];
        first = 4;
    }
    if (argc - first != 3 || (first == 4 && (*dependencyFile == '\0' || *dependencyTarget == '\0'))) {
        Usage(stderr, argv[0]);
        return 2;
    }
    std::vector<tVXPackError> errors;
    if (VXPackDataFolder(argv[first], argv[first + 1], argv[first + 2], errors, dependencyFile,
                         dependencyTarget))
        return 0;
    for (const tVXPackError& e : errors)
        std::fprintf(stderr, "%s\n", VXPackErrorText(argv[first], e).c_str());
    return 1;
}
