// The scalar kinds of the variant as one list, for code that treats all fifteen alike:
// X(suffix, C++ type, setter argument type).
#pragma once

#define JN_VARIANT_SCALARS(X)                                                                                \
    X(Bool, bool, bool)                                                                                      \
    X(Uint8, uint8, uint8)                                                                                   \
    X(Sint8, int8, int8)                                                                                     \
    X(Uint16, uint16, uint16)                                                                                \
    X(Sint16, int16, int16)                                                                                  \
    X(Uint32, uint32, uint32)                                                                                \
    X(Sint32, int32, int32)                                                                                  \
    X(Uint64, uint64, uint64)                                                                                \
    X(Sint64, int64, int64)                                                                                  \
    X(Float32, float, float)                                                                                 \
    X(Float64, double, double)                                                                               \
    X(Char, char, char)                                                                                      \
    X(JNUnicodeChar, char16_t, char16_t)                                                                     \
    X(JNChar, char, char)                                                                                    \
    X(VoidPtr, void*, const void*)
