// The tables of the YUV intra-frame codec: the zig-zag scan, the MPEG default intra quantiser
// matrix, and the variable-length codes of MPEG-1 intra macroblocks (DC sizes of luma and chroma,
// DCT coefficients, macroblock address increments).
#pragma once

#include "ground/types.h"

// One code: its bits (right-aligned) and length, and what it stands for.
struct tIdecCode {
    uint16 bits;
    uint8 length;
    uint8 run;   // coefficient codes; the increment for address increments; the size for DC codes
    uint8 level; // coefficient codes
};

// Natural (row-major) index of each zig-zag position.
extern const uint8 kIdecZigzag[64];
// The default intra quantiser matrix in natural order.
extern const uint8 kIdecIntraMatrix[64];
// DC size codes of luma (Table B.12) and chroma (B.13) blocks, sizes 0 to 11.
extern const tIdecCode kIdecDcLuma[12];
extern const tIdecCode kIdecDcChroma[12];
// DCT coefficient codes (Table B.14, table zero) without their sign bit: every (run, level) that
// has a code. End of block is "10", the escape "000001".
extern const tIdecCode kIdecCoefficients[];
extern const int32 kIdecCoefficientCount;
// Macroblock address increments 1 to 33 (Table B.1).
extern const tIdecCode kIdecAddressIncrements[33];
