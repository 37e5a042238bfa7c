// The edge-type words of a network piece, one for each network type it carries. The first type
// set is the primary one and lives inline; the others sit in an array sized to exactly their
// number, since a city holds pieces by the hundred thousand and most carry a single type.
//
// An edge-type word holds one byte per edge (edge e in bits 8e..8e+7): bits 0-1 the connection
// direction (0 none, 2 straight across, 1 and 3 the diagonals), bit 2 the grouped-edge flag,
// bits 3-7 the minor type.
//
// Stored form, version 2: u16 version, u8 entry count n, u8 primary type, u32 primary word, then
// n x (u8 type, u32 word).
#pragma once

#include <memory>
#include <string>

#include "ground/types.h"
#include "util/io/kw_stream.h"

// The network types a piece can carry (bit t of a piece's flag word is type t).
enum class eVX9NetworkType : uint8 {
    Road = 0,
    Rail = 1,
    Highway = 2,
    Street = 3,
    Pipe = 4,
    PowerLine = 5,
    Avenue = 6,
    Subway = 7,
    LightRail = 8,
    Monorail = 9,
    OneWayRoad = 10,
    DirtRoad = 11,
    GroundHighway = 12,
};
inline constexpr uint32 kVX9NetworkTypeCount = 13;
inline constexpr uint32 VX9FlagForNetworkType(uint32 type) { return type < 32 ? 1u << type : 0u; }
// Highway, light rail and monorail: the types raised above the ground.
inline constexpr uint32 kVX9RaisedNetworkTypes = 0x304;

// Four-bit edge masks (bit e for edge e) of an edge-type word, without a loop.
inline constexpr uint32 VX9ActiveEdges(uint32 word) {
    return ((((word & 0x07070707u) + 0x07070707u) & 0x08080808u) * 0x01020408u) >> 27;
}
inline constexpr uint32 VX9ActiveEdgesNoGroup(uint32 word) {
    return ((((word & 0x03030303u) + 0x03030303u) & 0x04040404u) * 0x01020408u) >> 26;
}
inline constexpr uint32 VX9GroupedEdges(uint32 word) { return ((word & 0x04040404u) * 0x01020408u) >> 26; }

class cVX9EdgeConnectionStore {
public:
    static constexpr uint16 kVersion = 2;

    struct tEntry {
        uint8 type = 0;
        uint32 word = 0;
        bool operator==(const tEntry&) const = default;
    };

    cVX9EdgeConnectionStore() = default;
    cVX9EdgeConnectionStore(const cVX9EdgeConnectionStore& other) { *this = other; }
    cVX9EdgeConnectionStore& operator=(const cVX9EdgeConnectionStore& other);
    bool operator==(const cVX9EdgeConnectionStore& other) const;

    // The word of the primary type is replaced even by 0 (the type stays primary); a type set while
    // the primary word is 0 becomes the primary type; any other type gets an entry, removed again
    // when its word is set to 0.
    void SetEdgeTypeConfig(uint32 type, uint32 word);
    // 0 for a type the piece does not carry.
    uint32 GetEdgeTypeConfig(uint32 type) const;
    // The OR of every type's word.
    uint32 GetEdgeTypeConfig() const;
    // The OR of the words of the raised types.
    uint32 GetRaisedEdgeTypeConfig() const;

    uint8 GetPrimaryType() const { return mPrimaryType; }
    uint32 GetEntryCount() const { return mCount; }
    const tEntry& GetEntry(uint32 index) const { return mEntries[index]; }

    bool Write(cIKWOStream& stream) const;
    // A record of another version, a count beyond the bytes left or a type outside the network
    // types is refused with the store unchanged; `error` then names what was wrong.
    bool Read(cIKWIStream& stream, std::string* error = nullptr);

private:
    uint8 mCount = 0;
    uint8 mPrimaryType = 0;
    uint32 mPrimaryWord = 0;
    std::unique_ptr<tEntry[]> mEntries; // exactly mCount entries
};
