// The placement of a network piece's model: a 3x3 rotation, a translation and a uniform scale, with
// the flags that say which of them differ from the identity and an 8-bit change counter.
//
// Stored form: u8 flags; the matrix as nine f32 row by row when flag 0x04 is set; the translation
// as three f32 when flag 0x01 is set; the scale as one f32 when flag 0x02 is set. Old pieces kept
// the legacy form: nine f32 matrix, three f32 translation, one f32 scale, one u32 change counter.
#pragma once

#include <string>

#include "ground/types.h"
#include "util/io/kw_stream.h"

struct tVX9NetworkPieceTransform {
    static constexpr uint8 kFlagTranslation = 0x01;
    static constexpr uint8 kFlagScale = 0x02;
    static constexpr uint8 kFlagRotation = 0x04;

    uint8 changes = 0;
    uint8 flags = 0;
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    float scale = 1.0f;

    bool operator==(const tVX9NetworkPieceTransform&) const = default;

    void Write(cIKWOStream& stream) const;
    // Both readers refuse a non-finite value (naming it in `error`) and leave the transform as it
    // was on any failure.
    bool Read(cIKWIStream& stream, std::string& error);
    bool ReadLegacy(cIKWIStream& stream, std::string& error);
};
