#include "ui/fonts/code_page_decoder.h"

#include <cerrno>
#include <iconv.h>

#include "util/text/jn_encoding.h"

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

} // namespace

cCodePageDecoder::~cCodePageDecoder() {
    if (mConverter)
        iconv_close(static_cast<iconv_t>(mConverter));
}

const char* cCodePageDecoder::CharsetName(int32 codePage) {
    switch (codePage) {
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    default:
        return nullptr;
    }
}

void cCodePageDecoder::Decode(const void* text, uint32 length, int32 codePage, std::vector<uint16>& units,
                              std::vector<uint32>& starts) {
    units.clear();
    starts.clear();
    if (text == nullptr)
        length = 0;
    const auto* bytes = static_cast<const uint8*>(text);
    if (codePage == kJNCodePageUTF16) {
        const auto* in = static_cast<const uint16*>(text);
        units.assign(in, in + length);
        starts.resize(size_t(length) + 1);
        for (uint32 i = 0; i <= length; ++i)
            starts[i] = i;
        return;
    }
    units.reserve(length);
    starts.reserve(size_t(length) + 1);
    if (codePage == kJNCodePageUTF8 || codePage == kJNCodePageSystem || codePage == kJNCodePageFramework) {
        for (uint32 at = 0; at < length;) {
            uint32 value = 0;
            uint32 n = UTF8DecodeSequence(bytes + at, length - at, &value);
            if (n == 0) {
                n = 1;
                value = kReplacement;
            } else if (value > 0xFFFF) {
                value = kReplacement;
            }
            units.push_back(uint16(value));
            starts.push_back(at);
            at += n;
        }
    } else if (codePage == kJNCodePageASCII || codePage == kJNCodePageLatin1) {
        for (uint32 at = 0; at < length; ++at) {
            units.push_back(bytes[at]);
            starts.push_back(at);
        }
    } else {
        DecodeWithIconv(bytes, length, codePage, units, starts);
    }
    starts.push_back(length);
}

void cCodePageDecoder::DecodeWithIconv(const uint8* text, uint32 length, int32 codePage,
                                       std::vector<uint16>& units, std::vector<uint32>& starts) {
    if (codePage != mCodePage || (mConverter == nullptr && !mConverterFailed)) {
        if (mConverter)
            iconv_close(static_cast<iconv_t>(mConverter));
        mConverter = nullptr;
        mCodePage = codePage;
        mConverterFailed = false;
        const char* name = CharsetName(codePage);
        iconv_t made = name ? iconv_open("UTF-16LE", name) : kNoConverter;
        if (made == kNoConverter)
            mConverterFailed = true;
        else
            mConverter = made;
    }
    if (mConverter == nullptr) {
        for (uint32 at = 0; at < length; ++at) {
            units.push_back(text[at] < 0x80 ? text[at] : kReplacement);
            starts.push_back(at);
        }
        return;
    }
    auto cd = static_cast<iconv_t>(mConverter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    uint32 at = 0;
    while (at < length) {
        // Room for one UTF-16 unit converts exactly one character of the plane below U+10000.
        char* in = reinterpret_cast<char*>(const_cast<uint8*>(text + at));
        size_t inLeft = length - at;
        unsigned char out[4] = {};
        char* outAt = reinterpret_cast<char*>(out);
        size_t outLeft = 2;
        iconv(cd, &in, &inLeft, &outAt, &outLeft);
        const uint32 used = uint32((length - at) - inLeft);
        if (used > 0 && outLeft == 0) {
            units.push_back(uint16(out[0] | out[1] << 8));
            starts.push_back(at);
            at += used;
            continue;
        }
        // Nothing converted: a byte that does not decode, a character cut by the end, or one
        // that needs two units; each reads as one replacement character.
        if (used == 0 && errno == E2BIG) {
            in = reinterpret_cast<char*>(const_cast<uint8*>(text + at));
            inLeft = length - at;
            outAt = reinterpret_cast<char*>(out);
            outLeft = 4;
            iconv(cd, &in, &inLeft, &outAt, &outLeft);
            const uint32 wide = uint32((length - at) - inLeft);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            units.push_back(kReplacement);
            starts.push_back(at);
            at += wide > 0 ? wide : 1;
            continue;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        units.push_back(kReplacement);
        starts.push_back(at);
        at += used > 0 ? used : 1;
    }
}
