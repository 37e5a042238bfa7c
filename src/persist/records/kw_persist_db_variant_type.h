// The type codes under which variant values are stored in records, and the mapping from the
// variant's own type tags to them. Bit 0x8000 marks an array in both numberings and is carried over.
#pragma once

#include "ground/types.h"

struct tagKWPersistDBVariantType {
    enum Type : uint32 {
        None = 0,
        Uint8 = 1,
        Uint16 = 2,
        Uint32 = 3,
        Uint64 = 4,
        Sint8 = 5,
        Sint16 = 6,
        Sint32 = 7,
        Sint64 = 8,
        Float32 = 9,
        Float64 = 10,
        Bool = 11,
        JNChar = 12,
        // Codes 13, 14, 15, 18 and 19 have no stored form (13 is an object, 18 a pointer).
        IKWUnknown = 13,
        JNUnicodeChar = 16,
        Char = 17,
        VoidPtr = 18,
        Array = 0x8000,
        // Text: an array of JNChar, stored as a string field.
        Text = Array | JNChar,
    };
};

// The stored code of a variant type tag. Low parts above 19 map to 19, a code with no stored form.
uint32 JNVariantTypeToDBPersistVariantType(uint32 type);
