// The compressed block: a 32-bit little-endian word holding the block's total length (the word
// included), followed by one REF stream. Every compressed record of a packed database file has
// this form.
#pragma once

#include "ground/types.h"

// The space a caller provides for the block of n input bytes: n * 15 / 10 + 1024 (in 32 bits).
uint32 JNGetMaxCompressedBlockLength(uint32 n);

// The longest block the encoder can make (the bound above for the largest input it accepts).
// Longer length words cannot belong to a valid block.
inline constexpr uint32 kJNMaxCompressedBlockLength = 0xFFFFFFu * 15 / 10 + 1024;

// Encodes `length` bytes into a block at destination, which must hold
// JNGetMaxCompressedBlockLength(length) bytes. Stores the block's length in its first word and in
// outLength and returns true; on failure (input of 16 MiB or more, no memory) outLength is 0.
// `level` is the encoder's mode: 0 (or false) normal, 1 (or true) quick, kJNRefFast fast.
bool JNCompressBlock(const void* source, uint32 length, uint8* destination, int level, uint32& outLength);

// True when the `length` bytes at block can hold a valid block: at least a length word, a full
// stream header with a REF signature and an end command; a length word that covers all of that,
// does not run past `length` and does not exceed kJNMaxCompressedBlockLength; a declared size of at
// most kJNRefMaxInputLength. The stream itself is checked while it is decoded.
bool JNValidateCompressedBlock(const uint8* block, uint32 length);

// Decodes the block of `length` bytes into destination, which holds `destinationLength` bytes.
// Succeeds, setting outLength to the uncompressed size, only when the block is valid and its
// stream decodes to exactly its declared size; otherwise returns false and leaves outLength alone.
bool JNDecompressBlock(const uint8* block, uint32 length, void* destination, uint32 destinationLength,
                       uint32& outLength);

// The block's length word. The caller guarantees 4 readable bytes.
uint32 JNGetCompressedBlockLength(const uint8* block);

// The declared uncompressed size, read within the bounds the block's length word gives; 0 when
// that is not a REF stream header. Run JNValidateCompressedBlock first.
uint32 JNGetDecompressedBlockLength(const uint8* block);
