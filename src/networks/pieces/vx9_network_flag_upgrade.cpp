#include "networks/pieces/vx9_network_flag_upgrade.h"

namespace {

struct tMove {
    uint32 from;
    uint32 to;
};

constexpr tMove kMoves[] = {
    {0x1, 0x1},           {0x2, 0x2},           {0x4, 0x4},           {0x8, 0x8},
    {0x10, 0x10},         {0x20, 0x40000},      {0x40, 0x80000},      {0x200, 0x800000},
    {0x400, 0x1000000},   {0x800, 0x2000000},   {0x1000, 0x4000000},  {0x2000, 0x40},
    {0x4000, 0x20},       {0x8000, 0x400000},   {0x10000, 0x10000000}, {0x40000, 0x20000000},
    {0x80000, 0x40000000}, {0x100000, 0x80},    {0x200000, 0x100},    {0x400000, 0x10000},
    {0x800000, 0x20000},  {0x1000000, 0x100000}, {0x4000000, 0x80000000}, {0x20000000, 0x200000},
};

constexpr uint32 kOldQuadDrawn = 0x80;
constexpr uint32 kBothTriangles = 0x2000000 | 0x4000000;
constexpr uint32 kHiddenGround = 0x8000000;

} // namespace

uint32 VX9UpgradeOldNetworkFlags(uint32 old) {
    uint32 flags = 0;
    for (const tMove& m : kMoves)
        if (old & m.from)
            flags |= m.to;
    if (!(old & kOldQuadDrawn))
        flags = (flags & ~kBothTriangles) | kHiddenGround;
    return flags;
}
