#include <gtest/gtest.h>

#include <vector>

#include "networks/network_record.h"
#include "networks/pieces/vx9_network_piece_paths.h"

namespace {

using nettest::NewPiece;

// Stands in for the traffic paths: the keys of each piece id, and how often it was asked.
std::vector<uint32> gKeys;
uint32 gPieceAsked = 0;
int gCalls = 0;
bool FakePaths(const cVX9NetworkOccupant& piece, std::vector<uint32>& keys) {
    ++gCalls;
    gPieceAsked = piece.PieceId();
    keys = gKeys;
    return !gKeys.empty();
}

struct PathSource {
    PathSource(std::vector<uint32> keys) {
        gKeys = std::move(keys);
        gCalls = 0;
        VX9SetPiecePathSource(&FakePaths);
    }
    ~PathSource() { VX9SetPiecePathSource(nullptr); }
};

TEST(NetworkPiecePaths, ConnectionsAreAnsweredFromTheTable) {
    // Type 1 from edge 0 to 2 and back; a stop point (bits 28-31 set) is no connection.
    PathSource paths({0x01000002, 0x01000200, 0x11000103});
    auto piece = NewPiece();
    piece->SetQuadDraw(0x4B00, 0);
    const struct {
        uint32 type;
        uint8 entry, exit;
        uint32 count;
    } cases[] = {
        {1, 0, 2, 1},     {1, 0, 1, 0},     {1, 255, 255, 2}, {1, 255, 2, 1}, {1, 0, 255, 1},
        {0, 0, 2, 1},     {0, 255, 255, 2}, {1, 1, 3, 0},     {2, 0, 2, 0},   {1, 7, 2, 0},
        {1, 0, 9, 0},     {200, 0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(piece->PathConnectionExists(c.type, c.entry, c.exit), c.count)
            << c.type << " " << int(c.entry) << " " << int(c.exit);
    EXPECT_EQ(gCalls, 1) << "the table is filled once";
    EXPECT_EQ(gPieceAsked, 0x4B00u);

    // A new piece id drops the table: the next question asks for the new paths.
    gKeys = {0x01000301};
    piece->SetQuadDraw(0x4C00, 0);
    EXPECT_EQ(piece->PathConnectionExists(1, 0, 2), 0u);
    EXPECT_EQ(piece->PathConnectionExists(1, 3, 1), 1u);
    EXPECT_EQ(gCalls, 2);
    EXPECT_EQ(gPieceAsked, 0x4C00u);
}

TEST(NetworkPiecePaths, WithoutPathsEveryQuestionIsAnsweredWithNone) {
    PathSource paths({});
    auto piece = NewPiece();
    EXPECT_EQ(piece->PathConnectionExists(0, 255, 255), 0u);
    EXPECT_EQ(piece->PathConnectionExists(0, 255, 255), 0u);
    EXPECT_EQ(gCalls, 2) << "asked again while there are none";

    piece->AddPathConnection(3, 255, 1);
    EXPECT_TRUE(piece->HasNetworkFlag(kVX9NetworkPiecePathTableFilled)) << "filled, with nothing in it";
    EXPECT_EQ(piece->PathConnectionExists(3, 255, 255), 0u);
    piece->AddPathConnection(3, 9, 1); // out of range: nothing
    piece->AddPathConnection(3, 2, 1);
    EXPECT_EQ(piece->PathConnectionExists(3, 2, 1), 1u);
    EXPECT_EQ(piece->PathConnectionExists(0, 2, 1), 1u);

    // A loaded piece starts with the table to fill.
    const std::vector<uint8> bytes = nettest::Written(*piece);
    auto back = NewPiece();
    ASSERT_TRUE(nettest::ReadBytes(*back, bytes));
    EXPECT_FALSE(back->HasAnyNetworkFlag(kVX9NetworkPiecePathTableFilled));
    gKeys = {0x03000201};
    EXPECT_EQ(back->PathConnectionExists(3, 2, 1), 1u);
}

} // namespace
