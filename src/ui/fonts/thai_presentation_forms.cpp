#include "ui/fonts/thai_presentation_forms.h"

#include "util/text/thai_chars.h"

namespace nKWThai {

namespace {

constexpr uint16 kSaraAm = 0x0E33;
constexpr uint16 kSaraAa = 0x0E32;
constexpr uint16 kNikhahit = 0x0E4D;
constexpr uint16 kYoYing = 0x0E0D;
constexpr uint16 kThanthakhat = 0x0E4C;

bool IsTall(uint16 c) {
    return c == 0x0E1B || c == 0x0E1D || c == 0x0E1F || c == 0x0E2C;
}

// The variant of c in form 1 (shifted left), 2 (lowered) or 3 (lowered and shifted left); c
// itself when it has none.
uint16 Variant(uint16 c, uint32 form) {
    switch (form) {
    case 1:
        switch (c) {
        case 0x0E0D:
            return 0xF70F;
        case 0x0E31:
            return 0xF710;
        case 0x0E34:
            return 0xF701;
        case 0x0E35:
            return 0xF702;
        case 0x0E36:
            return 0xF703;
        case 0x0E37:
            return 0xF704;
        case 0x0E47:
            return 0xF712;
        case 0x0E48:
            return 0xF713;
        case 0x0E49:
            return 0xF714;
        case 0x0E4A:
            return 0xF715;
        case 0x0E4B:
            return 0xF716;
        case 0x0E4C:
            return 0xF717;
        case 0x0E4D:
            return 0xF711;
        default:
            return c;
        }
    case 2:
        if (c >= 0x0E48 && c <= 0x0E4C)
            return uint16(0xF70A + (c - 0x0E48));
        return c;
    case 3:
        if (c >= 0x0E48 && c <= 0x0E4C)
            return uint16(0xF705 + (c - 0x0E48));
        return c;
    default:
        return c;
    }
}

} // namespace

bool NeedsPresentationForms(const uint16* units, uint32 count) {
    for (uint32 i = 0; i < count; ++i) {
        const uint16 c = units[i];
        if (c == kYoYing || c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E37) || (c >= 0x0E47 && c <= 0x0E4D))
            return true;
    }
    return false;
}

void ApplyPositionalForms(uint16* units, uint32 count) {
    uint16 previous = 0; // the unit before, as it was before its own rewrite
    bool havePrevious = false;
    uint32 previousForm = 0;
    for (uint32 i = 0; i < count; ++i) {
        const uint16 c = units[i];
        const uint32 type = UTF16GetThaiCharType(c);
        uint32 form = 0;
        if (c == kYoYing && i + 1 < count) {
            const uint32 next = UTF16GetThaiCharType(units[i + 1]);
            if (next >= 6 && next <= 8)
                units[i] = Variant(c, 1);
        } else if (type == 6 || type == 7) {
            form = havePrevious && IsTall(previous) ? 1 : 0;
        } else if (type == 9 || type == 10 || type == 11 || type == 13 || type == 14 || type == 15) {
            form = (previousForm == 1 || (havePrevious && IsTall(previous))) ? 1 : 0;
            if ((type == 9 || c == kThanthakhat) && havePrevious && UTF16GetThaiCharType(previous) < 10)
                form += 2;
            if (form != 0)
                units[i] = Variant(c, form);
        }
        previous = c;
        havePrevious = true;
        previousForm = form;
    }
}

void ApplyPresentationForms(std::vector<uint16>& units, std::vector<uint32>& starts,
                            std::vector<uint32>& ends) {
    bool hasSaraAm = false;
    for (uint16 c : units)
        hasSaraAm |= c == kSaraAm;
    if (hasSaraAm) {
        std::vector<uint16> outUnits;
        std::vector<uint32> outStarts, outEnds;
        outUnits.reserve(units.size() + units.size() / 4 + 1);
        outStarts.reserve(outUnits.capacity());
        outEnds.reserve(outUnits.capacity());
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i] != kSaraAm) {
                outUnits.push_back(units[i]);
                outStarts.push_back(starts[i]);
                outEnds.push_back(ends[i]);
                continue;
            }
            // NIKHAHIT goes before a tone mark that comes right before SARA AM, so that the tone
            // mark then stands above the NIKHAHIT.
            size_t at = outUnits.size();
            if (at > 0 && UTF16GetThaiCharType(outUnits[at - 1]) == 9)
                --at;
            outUnits.insert(outUnits.begin() + ptrdiff_t(at), kNikhahit);
            outStarts.insert(outStarts.begin() + ptrdiff_t(at), starts[i]);
            outEnds.insert(outEnds.begin() + ptrdiff_t(at), ends[i]);
            outUnits.push_back(kSaraAa);
            outStarts.push_back(starts[i]);
            outEnds.push_back(ends[i]);
        }
        units.swap(outUnits);
        starts.swap(outStarts);
        ends.swap(outEnds);
    }
    ApplyPositionalForms(units.data(), uint32(units.size()));
}

} // namespace nKWThai
