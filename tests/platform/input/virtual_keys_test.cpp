#include "platform/input/virtual_keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>

namespace {

// A layout as a table of (unshifted, shifted) characters per scan code; keys not listed give none.
struct Layout {
    std::map<uint32, std::pair<char, char>> keys;
    uint32 operator()(uint32 scan, bool shifted) const {
        const auto it = keys.find(scan);
        if (it == keys.end())
            return 0;
        return static_cast<unsigned char>(shifted ? it->second.second : it->second.first);
    }
};

Layout Letters(Layout layout) {
    for (uint32 i = 0; i < 26; ++i)
        layout.keys.emplace(SDL_SCANCODE_A + i, std::make_pair(char('a' + i), char('A' + i)));
    return layout;
}

// US: digits unshifted, "-=" and ",." punctuation.
Layout Us() {
    Layout l;
    for (uint32 i = 0; i < 9; ++i)
        l.keys[SDL_SCANCODE_1 + i] = {char('1' + i), '!'};
    l.keys[SDL_SCANCODE_0] = {'0', ')'};
    l.keys[SDL_SCANCODE_MINUS] = {'-', '_'};
    l.keys[SDL_SCANCODE_EQUALS] = {'=', '+'};
    l.keys[SDL_SCANCODE_COMMA] = {',', '<'};
    l.keys[SDL_SCANCODE_PERIOD] = {'.', '>'};
    l.keys[SDL_SCANCODE_SLASH] = {'/', '?'};
    return Letters(l);
}

// German QWERTZ: Y and Z swapped, ß and ´ on the minus and equals positions, + on the right bracket,
// - on the slash position.
Layout German() {
    Layout l = Us();
    l.keys[SDL_SCANCODE_Y] = {'z', 'Z'};
    l.keys[SDL_SCANCODE_Z] = {'y', 'Y'};
    l.keys[SDL_SCANCODE_MINUS] = {'\xdf', '?'};
    l.keys[SDL_SCANCODE_EQUALS] = {'\xb4', '`'};
    l.keys[SDL_SCANCODE_RIGHTBRACKET] = {'+', '*'};
    l.keys[SDL_SCANCODE_SLASH] = {'-', '_'};
    l.keys[SDL_SCANCODE_SEMICOLON] = {'\xf6', '\xd6'};
    return l;
}

// French AZERTY: digits shifted on the top row, A/Q and Z/W swapped, M on the semicolon position,
// ',' on M, ';' on comma, ':' on period, '!' on slash, '=' and '+' on equals.
Layout French() {
    Layout l = Letters({});
    const char top[] = "&\xe9\"'(-\xe8_\xe7\xe0";
    for (uint32 i = 0; i < 10; ++i)
        l.keys[SDL_SCANCODE_1 + i] = {top[i], char(i == 9 ? '0' : '1' + i)};
    l.keys[SDL_SCANCODE_A] = {'q', 'Q'};
    l.keys[SDL_SCANCODE_Q] = {'a', 'A'};
    l.keys[SDL_SCANCODE_W] = {'z', 'Z'};
    l.keys[SDL_SCANCODE_Z] = {'w', 'W'};
    l.keys[SDL_SCANCODE_SEMICOLON] = {'m', 'M'};
    l.keys[SDL_SCANCODE_M] = {',', '?'};
    l.keys[SDL_SCANCODE_COMMA] = {';', '.'};
    l.keys[SDL_SCANCODE_PERIOD] = {':', '/'};
    l.keys[SDL_SCANCODE_SLASH] = {'!', '\xa7'};
    l.keys[SDL_SCANCODE_EQUALS] = {'=', '+'};
    l.keys[SDL_SCANCODE_MINUS] = {')', '\xb0'};
    return l;
}

struct Case {
    const char* layout;
    int32 language;
    SDL_Scancode scan;
    uint32 key;
};

TEST(VirtualKeys, TheTableFollowsTheLayoutAndLanguage) {
    const Case cases[] = {
        // US layout, English.
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_A, 'A'},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_1, '1'},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_0, '0'},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_MINUS, 0xbd},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_EQUALS, 0xbb}, // '+' shifted
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_COMMA, 0xbc},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_PERIOD, 0xbe},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_SLASH, 0xbf},  // no rule: the US value
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_F5, 0x74},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_KP_ENTER, 0x0d},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_KP_7, 0x67},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_LSHIFT, 0x10},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_RCTRL, 0x11},
        {"us", platform::kKeyLanguageEnglish, SDL_SCANCODE_LEFT, 0x25},
        // German QWERTZ, German.
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_Y, 'Z'},
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_Z, 'Y'},
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_SLASH, 0xdb},        // '-'
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_RIGHTBRACKET, 0xdd}, // '+'
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_COMMA, 0xbc},
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_PERIOD, 0xbe},
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_MINUS, 0xbd},     // ß: no rule, the US value
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_SEMICOLON, 0xba}, // ö: no rule
        {"de", platform::kKeyLanguageGerman, SDL_SCANCODE_7, '7'},
        // The same German layout with the English game: English rules.
        {"de", platform::kKeyLanguageEnglish, SDL_SCANCODE_SLASH, 0xbd},
        {"de", platform::kKeyLanguageEnglish, SDL_SCANCODE_RIGHTBRACKET, 0xbb},
        // ... and with a language of no rules of its own (Spanish): letters and digits only.
        {"de", 6, SDL_SCANCODE_SLASH, 0xbf},
        {"de", 6, SDL_SCANCODE_Y, 'Z'},
        // French AZERTY, French.
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_1, '1'}, // digit shifted
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_0, '0'},
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_A, 'Q'},
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_Q, 'A'},
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_W, 'Z'},
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_SEMICOLON, 'M'},
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_M, 0xbe},      // ',' gives 0xbe in French
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_COMMA, 0xbf},  // shifted '.'
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_EQUALS, 0xbb}, // shifted '+'
        {"fr", platform::kKeyLanguageFrench, SDL_SCANCODE_6, '6'},       // '-' unshifted, but digit 6 shifted
        // The same French key with the English game: ',' gives 0xbc.
        {"fr", platform::kKeyLanguageEnglish, SDL_SCANCODE_M, 0xbc},
    };
    const std::map<std::string, Layout> layouts = {{"us", Us()}, {"de", German()}, {"fr", French()}};
    for (const Case& c : cases) {
        platform::VirtualKeyTable table = platform::BaseVirtualKeyTable();
        platform::AdaptVirtualKeyTable(table, c.language, layouts.at(c.layout));
        EXPECT_EQ(table.keys[c.scan], c.key)
            << c.layout << " layout, language " << c.language << ", scan code " << int(c.scan);
    }
}

TEST(VirtualKeys, LookupsOutOfRangeGiveNoKey) {
    EXPECT_EQ(MacScanCodeToPCVirtual(platform::kScanCodeCount), 0u);
    EXPECT_EQ(MacScanCodeToPCVirtual(0xFFFFFFFFu), 0u);
    EXPECT_EQ(MacScanCodeToPCVirtual(SDL_SCANCODE_ESCAPE), 0x1bu);
}

} // namespace
