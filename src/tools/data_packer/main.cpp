// veldrane_pack_data <sources> <data folder> <folder beside the program>: packs the starter data.
// Errors are printed as "file:line: message", as compilers print theirs, and fail the run.
#include <cstdio>

#include "tools/data_packer/data_packer.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <sources> <data folder> <folder beside the program>\n", argv[0]);
        return 2;
    }
    std::vector<tVXPackError> errors;
    if (VXPackDataFolder(argv[1], argv[2], argv[3], errors))
        return 0;
    for (const tVXPackError& e : errors)
        std::fprintf(stderr, "%s\n", VXPackErrorText(argv[1], e).c_str());
    return 1;
}
