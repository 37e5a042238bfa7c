#include "util/data/jn_fast_compression3.h"

#include "util/data/jn_compressed_block.h"
#include "util/data/ref_compression.h"
#include "util/text/jn_string.h"

bool cJNFastCompression3::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWCompressorIID) {
        *out = static_cast<cIKWCompressor*>(this);
    } else if (iid == kIKWUnknownIID) {
        *out = static_cast<cIKWUnknown*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cJNFastCompression3::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNFastCompression3::CompressData(const void* source, uint32 length, uint8* destination,
                                       uint32& outLength) {
    try {
        return JNCompressBlock(source, length, destination, mQuick, outLength);
    } catch (...) {
        outLength = 0;
        return false;
    }
}

bool cJNFastCompression3::DecompressData(const uint8* block, uint32 length, void* destination,
                                         uint32& outLength) {
    try {
        if (!JNValidateCompressedBlock(block, length))
            return false;
        // The destination holds the declared size.
        return JNDecompressBlock(block, length, destination, JNGetDecompressedBlockLength(block), outLength);
    } catch (...) {
        return false;
    }
}

uint32 cJNFastCompression3::GetMaxLengthRequiredForCompressedData(uint32 n) {
    return JNGetMaxCompressedBlockLength(n);
}

uint32 cJNFastCompression3::GetLengthOfCompressedData(const uint8* block) {
    return JNGetCompressedBlockLength(block);
}

uint32 cJNFastCompression3::GetLengthOfDecompressedData(const uint8* block) {
    try {
        return JNGetDecompressedBlockLength(block);
    } catch (...) {
        return 0;
    }
}

bool cJNFastCompression3::GetCompressionVersionString(cIKWString& out) {
    return out.FromChar("0.90");
}

bool cJNFastCompression3::ValidateCompressedData(const uint8* block, uint32 length) {
    return JNValidateCompressedBlock(block, length);
}

int cJNFastCompression3::isref(const char* stream, uint32 length) {
    return ::isref(stream, length);
}

uint32 cJNFastCompression3::sizeref(const char* stream, uint32 length) {
    return ::sizeref(stream, length);
}

uint32 cJNFastCompression3::decoderef(const char* stream, uint32 streamLength, int32* consumed,
                                      char* destination, uint32 destinationLength) {
    return ::decoderef(stream, streamLength, consumed, destination, destinationLength);
}

int32 cJNFastCompression3::encoderef(const char* source, int32 length, char* destination, const int* flags) {
    const int quick = (flags != nullptr && (*flags & 1) != 0) ? 1 : 0;
    return ::encoderef(source, length, destination, &quick);
}

int32 cJNFastCompression3::refpack(const uint8* source, int32 length, uint8* destination, int32 window,
                                   int quick) {
    // Quick mode or normal, as this interface always gave (any value but 0 is quick).
    return ::refpack(source, length, destination, window, quick != 0 ? kJNRefQuick : kJNRefNormal);
}
