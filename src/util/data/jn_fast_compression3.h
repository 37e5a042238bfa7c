// The block compressor object: REF streams wrapped in compressed blocks (a little-endian length
// word in front of the stream). Each call is independent; the object holds only its reference
// count and the quick-compression switch.
#pragma once

#include "util/data/kw_compressor.h"

inline constexpr uint32 kJNFastCompression3CLSID = 0x035990A3;

class cJNFastCompression3 : public cIKWCompressor {
public:
    cJNFastCompression3() = default;
    cJNFastCompression3(const cJNFastCompression3&) = delete;
    cJNFastCompression3& operator=(const cJNFastCompression3&) = delete;
    ~cJNFastCompression3() override = default;

    // Answers kIKWCompressorIID and kIKWUnknownIID.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // Fails (outLength 0) for input of 16 MiB or more and when memory runs out.
    bool CompressData(const void* source, uint32 length, uint8* destination, uint32& outLength) override;
    // Fails for a block that does not validate and for a stream that is malformed, reaches outside
    // the block or the output, or does not produce exactly its declared size. `length` is the
    // number of bytes readable at block.
    bool DecompressData(const uint8* block, uint32 length, void* destination, uint32& outLength) override;
    uint32 GetMaxLengthRequiredForCompressedData(uint32 n) override;
    uint32 GetLengthOfCompressedData(const uint8* block) override;
    // 0 when the block does not start with a stream header.
    uint32 GetLengthOfDecompressedData(const uint8* block) override;
    // "0.90".
    bool GetCompressionVersionString(cIKWString& out) override;

    // Callers switch quick compression on for large blocks.
    void EnableQuickCompression(bool quick) { mQuick = quick; }
    bool QuickCompressionEnabled() const { return mQuick; }
    static bool ValidateCompressedData(const uint8* block, uint32 length);

    // The stream coder, as the free functions of ref_compression.h, except that quick mode is
    // bit 0 of *flags here.
    static int isref(const char* stream, uint32 length);
    static uint32 sizeref(const char* stream, uint32 length);
    static uint32 decoderef(const char* stream, uint32 streamLength, int32* consumed, char* destination,
                            uint32 destinationLength);
    static int32 encoderef(const char* source, int32 length, char* destination, const int* flags);
    static int32 refpack(const uint8* source, int32 length, uint8* destination, int32 window, int quick);

private:
    uint32 mRefCount = 0;
    bool mQuick = false;
};
