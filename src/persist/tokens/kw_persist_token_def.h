// Token records: a database record that stores numbered, typed value arrays ("tokens"), in a text
// form people can read and edit ("TKT1") or a binary form ("TKB1"), told apart by the record's first
// 32-bit field. A token definition names the token (id), the type of its values and their count.
#pragma once

#include "ground/types.h"

// The value types of tokens.
enum : uint16 {
    kQPTokenTypeUint8 = 1,
    kQPTokenTypeUint16 = 2,
    kQPTokenTypeUint32 = 3,
    kQPTokenTypeSint32 = 4,
    kQPTokenTypeFloat32 = 5,
    kQPTokenTypeSint64 = 6,
    kQPTokenTypeString = 7,
    kQPTokenTypeResKey = 8,
    kQPTokenTypeSint8 = 9,
    kQPTokenTypeSint16 = 10,
    kQPTokenTypeUint64 = 11,
    kQPTokenTypeFloat64 = 12,
};

// "TKT1" and "TKB1" read as big-endian numbers; stored little-endian like every field.
inline constexpr uint32 kQPTokenRecordTextV1Cookie = 0x544B5431;
inline constexpr uint32 kQPTokenRecordBinaryV1Cookie = 0x544B4231;

// The id of the end marker, the token (1, Uint32, 1) named "TK_TKR_End" with the value 0.
inline constexpr uint32 kQPTokenEndId = 1;
inline constexpr const char kQPTokenEndName[] = "TK_TKR_End";

class cKWPersistTokenDef {
public:
    constexpr cKWPersistTokenDef() = default;
    constexpr cKWPersistTokenDef(uint32 id, uint16 type, uint16 count)
        : mId(id), mType(type), mCount(count) {}

    constexpr bool operator==(const cKWPersistTokenDef& other) const {
        return mId == other.mId && mType == other.mType && mCount == other.mCount;
    }

    uint32 mId = 0;
    uint16 mType = 0;
    uint16 mCount = 0;
};

inline constexpr cKWPersistTokenDef kTK_TKR_End{kQPTokenEndId, kQPTokenTypeUint32, 1};
