#include "ui/fonts/code_page_decoder.h"

#include <algorithm>
#include <cerrno>

#include "os/charset_converter.h"
#include "util/text/jn_encoding.h"

cCodePageDecoder::~cCodePageDecoder() {
    platform::CloseCharsetConverter(mConverter);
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
        platform::CloseCharsetConverter(mConverter);
        mConverter = nullptr;
        mCodePage = codePage;
        mConverterFailed = false;
        const char* name = CharsetName(codePage);
        void* made = name ? platform::OpenCharsetConverter("UTF-16LE", name) : nullptr;
        if (made == nullptr)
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
    void* cd = mConverter;
    // One character at a time, from a fresh state: the shortest run of bytes that converts whole
    // is the character. Some converters (Hebrew, Vietnamese) hold a letter back to see whether a
    // mark follows and join the two; a held letter is flushed out, and is joined with the next
    // byte when the two convert to a single unit.
    auto convert = [&](uint32 at, uint32 bytes, uint16& unit, bool& held) -> int {
        platform::ResetCharsetConverter(cd);
        char* in = reinterpret_cast<char*>(const_cast<uint8*>(text + at));
        size_t inLeft = bytes;
        unsigned char out[8] = {};
        char* outAt = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        if (!platform::ConvertCharset(cd, &in, &inLeft, &outAt, &outLeft))
            return errno == EINVAL ? 0 : -1; // 0: cut, one byte more may complete it
        held = outLeft == sizeof out;
        platform::FlushCharsetConverter(cd, &outAt, &outLeft);
        const size_t produced = sizeof out - outLeft;
        // A character above U+FFFF (two units), or one that gives nothing, reads as a replacement.
        unit = produced == 2 ? uint16(out[0] | out[1] << 8) : kReplacement;
        return 1;
    };
    constexpr uint32 kLongestCharacter = 4;
    for (uint32 at = 0; at < length;) {
        uint16 unit = kReplacement;
        uint32 step = 1;
        const uint32 most = std::min<uint32>(length - at, kLongestCharacter);
        for (uint32 bytes = 1; bytes <= most; ++bytes) {
            bool held = false;
            const int result = convert(at, bytes, unit, held);
            if (result == 0)
                continue;
            if (result < 0) {
                unit = kReplacement;
                break;
            }
            step = bytes;
            // Letter and next byte as one unit (two units read as a replacement): a joined pair.
            uint16 joined = 0;
            bool heldAgain = false;
            if (held && unit != kReplacement && at + bytes < length &&
                convert(at, bytes + 1, joined, heldAgain) > 0 && joined != kReplacement && joined != unit) {
                unit = joined;
                step = bytes + 1;
            }
            break;
        }
        platform::ResetCharsetConverter(cd);
        units.push_back(unit);
        starts.push_back(at);
        at += step;
    }
}
