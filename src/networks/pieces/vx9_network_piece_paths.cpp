#include "networks/pieces/vx9_network_piece_paths.h"

#include <atomic>

namespace {

std::atomic<tVX9PiecePathSource> gPathSource{nullptr};

} // namespace

void VX9SetPiecePathSource(tVX9PiecePathSource source) {
    gPathSource.store(source);
}

bool VX9GetPiecePathKeys(const cVX9NetworkOccupant& piece, std::vector<uint32>& keys) {
    keys.clear();
    const tVX9PiecePathSource source = gPathSource.load();
    return source && source(piece, keys);
}
