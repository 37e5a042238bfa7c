// The compressor interface: turns a block of bytes into a compressed block and back.
#pragma once

#include "ground/kw_unknown.h"

class cIKWString;

inline constexpr uint32 kIKWCompressorIID = 0x8359908E;

class cIKWCompressor : public cIKWUnknown {
public:
    // Encodes `length` bytes into a compressed block at destination, which must hold
    // GetMaxLengthRequiredForCompressedData(length) bytes; outLength receives the block length.
    virtual bool CompressData(const void* source, uint32 length, uint8* destination, uint32& outLength) = 0;
    // Decodes the block of `length` bytes into destination, which must hold the block's declared
    // uncompressed size; outLength receives that size.
    virtual bool DecompressData(const uint8* block, uint32 length, void* destination, uint32& outLength) = 0;
    virtual uint32 GetMaxLengthRequiredForCompressedData(uint32 n) = 0;
    virtual uint32 GetLengthOfCompressedData(const uint8* block) = 0;
    virtual uint32 GetLengthOfDecompressedData(const uint8* block) = 0;
    virtual bool GetCompressionVersionString(cIKWString& out) = 0;

protected:
    virtual ~cIKWCompressor() = default;
};
