// The network tool's side of support structures: which support a cell's piece stands on, and the
// lips, walls or column a raised piece is dressed with as it is laid.
#include "networks/bridges/vx9_network_structure_tables.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/supports/vx9_network_support_structures.h"
#include "networks/tool/vx9_network_tool.h"

const cVX9NetworkSupportStructInfo* cVX9NetworkTool::GetSupportStructureInfo(uint32 pieceId) const {
    return nVX9NetworkStructures::FindSupport(mType, pieceId);
}

const cVX9NetworkSupportStructInfo* cVX9NetworkTool::SupportOfCell(const cVX9NetworkCellInfo& c) const {
    if (c.solvedId >= 0 && size_t(c.solvedId) < mSolved.size())
        return GetSupportStructureInfo(mSolved[size_t(c.solvedId)].pieceId);
    return c.occupant ? GetSupportStructureInfo(c.occupant->PieceId()) : nullptr;
}

namespace {

tVX9SupportGround SupportGroundOf(const cVX9NetworkCellInfo& c, float cellWidth, const float terrain[4]) {
    tVX9SupportGround ground;
    ground.cellWidth = cellWidth;
    for (int k = 0; k < 4; ++k)
        ground.corners[k] = terrain[k];
    return ground;
}

} // namespace

int32 cVX9NetworkTool::DetermineSupportType(const cVX9NetworkCellInfo& c) const {
    float terrain[4];
    for (int k = 0; k < 4; ++k)
        terrain[k] = TerrainAltitude(int32(c.vertexIndices[k]));
    return VX9DetermineSupportType(c, SupportGroundOf(c, mCellWidth, terrain), mParams.valueL);
}

void cVX9NetworkTool::AddSupportStructuresToPiece(cVX9NetworkOccupant& piece, const cVX9NetworkCellInfo& c,
                                                  uint32 pieceId) {
    const cVX9NetworkSupportStructInfo* info = GetSupportStructureInfo(pieceId);
    if (!info)
        return;
    const int32 kind = DetermineSupportType(c);
    if (kind == kVX9SupportNone)
        return;
    float terrain[4];
    for (int k = 0; k < 4; ++k)
        terrain[k] = TerrainAltitude(int32(c.vertexIndices[k]));
    VX9AddSupportStructures(piece, c, *info, kind, SupportGroundOf(c, mCellWidth, terrain));
    piece.SetNetworkFlag(kVX9NetworkPieceSupportPylon | kVX9NetworkPieceHiddenGround);
}
