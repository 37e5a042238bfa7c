#include "platform/input/virtual_keys.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

struct Entry {
    SDL_Scancode scan;
    uint8 key;
};

// Positions that are not letters or digits (those follow from their ranges below).
constexpr Entry kBaseEntries[] = {
    {SDL_SCANCODE_RETURN, 0x0d},      {SDL_SCANCODE_ESCAPE, 0x1b},       {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},         {SDL_SCANCODE_SPACE, 0x20},        {SDL_SCANCODE_MINUS, 0xbd},
    {SDL_SCANCODE_EQUALS, 0xbb},      {SDL_SCANCODE_LEFTBRACKET, 0xdb},  {SDL_SCANCODE_RIGHTBRACKET, 0xdd},
    {SDL_SCANCODE_BACKSLASH, 0xdc},   {SDL_SCANCODE_NONUSHASH, 0xdc},    {SDL_SCANCODE_SEMICOLON, 0xba},
    {SDL_SCANCODE_APOSTROPHE, 0xde},  {SDL_SCANCODE_GRAVE, 0xc0},        {SDL_SCANCODE_COMMA, 0xbc},
    {SDL_SCANCODE_PERIOD, 0xbe},      {SDL_SCANCODE_SLASH, 0xbf},        {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2c}, {SDL_SCANCODE_SCROLLLOCK, 0x91},   {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2d},      {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2e},      {SDL_SCANCODE_END, 0x23},          {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},       {SDL_SCANCODE_LEFT, 0x25},         {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},          {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_KP_DIVIDE, 0x6f},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6a}, {SDL_SCANCODE_KP_MINUS, 0x6d},     {SDL_SCANCODE_KP_PLUS, 0x6b},
    {SDL_SCANCODE_KP_ENTER, 0x0d},    {SDL_SCANCODE_KP_0, 0x60},         {SDL_SCANCODE_KP_PERIOD, 0x6e},
    {SDL_SCANCODE_KP_EQUALS, 0xbb},   {SDL_SCANCODE_NONUSBACKSLASH, 0xe2}, {SDL_SCANCODE_APPLICATION, 0x5d},
    {SDL_SCANCODE_LCTRL, 0x11},       {SDL_SCANCODE_RCTRL, 0x11},        {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},      {SDL_SCANCODE_LALT, 0x12},         {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_LGUI, 0x5b},        {SDL_SCANCODE_RGUI, 0x5c},
};

// The typing block: the keys whose meaning follows the layout's characters.
bool IsTypingKey(uint32 scan) {
    return (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_0) ||
           (scan >= SDL_SCANCODE_MINUS && scan <= SDL_SCANCODE_SLASH) || scan == SDL_SCANCODE_NONUSBACKSLASH;
}

int32 LanguageRule(int32 language, uint32 unshifted, uint32 shifted) {
    switch (language) {
    case kKeyLanguageEnglish:
        for (uint32 c : {unshifted, shifted})
            if (c == '+' || c == ',' || c == '-' || c == '.')
                return static_cast<int32>(c + 0x90);
        return -1;
    case kKeyLanguageGerman:
        switch (unshifted) {
        case '-':
            return 0xdb;
        case '+':
            return 0xdd;
        case ',':
            return 0xbc;
        case '.':
            return 0xbe;
        default:
            return -1;
        }
    case kKeyLanguageFrench: {
        const uint32 order[] = {'+', ',', '-', '.'};
        const int32 keys[] = {0xbb, 0xbe, 0xdf, 0xbf};
        for (int i = 0; i < 4; ++i)
            if (unshifted == order[i] || shifted == order[i])
                return keys[i];
        return -1;
    }
    default:
        return -1;
    }
}

std::mutex gTableMutex;
VirtualKeyTable gTable;
std::atomic<bool> gTableAdapted{false};
std::atomic<int32> gLanguage{kKeyLanguageEnglish};

} // namespace

VirtualKeyTable BaseVirtualKeyTable() {
    VirtualKeyTable table;
    for (uint32 i = 0; i < 26; ++i)
        table.keys[SDL_SCANCODE_A + i] = static_cast<uint8>('A' + i);
    for (uint32 i = 0; i < 9; ++i) {
        table.keys[SDL_SCANCODE_1 + i] = static_cast<uint8>('1' + i);
        table.keys[SDL_SCANCODE_KP_1 + i] = static_cast<uint8>(0x61 + i);
    }
    table.keys[SDL_SCANCODE_0] = '0';
    for (uint32 i = 0; i < 12; ++i) {
        table.keys[SDL_SCANCODE_F1 + i] = static_cast<uint8>(0x70 + i);
        table.keys[SDL_SCANCODE_F13 + i] = static_cast<uint8>(0x7c + i);
    }
    for (const Entry& e : kBaseEntries)
        table.keys[e.scan] = e.key;
    return table;
}

void AdaptVirtualKeyTable(VirtualKeyTable& table, int32 language, const KeyboardLayout& layout) {
    if (!layout)
        return;
    for (uint32 scan = 0; scan < kScanCodeCount; ++scan) {
        const uint32 unshifted = layout(scan, false);
        const uint32 shifted = layout(scan, true);
        int32 key = -1;
        if (IsTypingKey(scan)) {
            if (unshifted >= '0' && unshifted <= '9')
                key = static_cast<int32>(unshifted);
            else if (shifted >= '0' && shifted <= '9')
                key = static_cast<int32>(shifted);
            else
                key = LanguageRule(language, unshifted, shifted);
        }
        if (key < 0 && shifted >= 'A' && shifted <= 'Z')
            key = static_cast<int32>(shifted);
        if (key >= 0)
            table.keys[scan] = static_cast<uint8>(key);
    }
}

uint32 SdlLayoutCharacter(uint32 scanCode, bool shifted) {
    if (scanCode >= kScanCodeCount)
        return 0;
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scanCode));
    if (key <= 0 || key > 0x7e)
        return 0;
    if (shifted)
        return key >= 'a' && key <= 'z' ? static_cast<uint32>(key - 'a' + 'A') : 0;
    return static_cast<uint32>(key);
}

void SetVirtualKeyLanguage(int32 language) {
    gLanguage.store(language);
}

void ResetVirtualKeyTable() {
    std::lock_guard<std::mutex> lock(gTableMutex);
    gTableAdapted.store(false);
}

} // namespace platform

uint32 MacScanCodeToPCVirtual(uint32 scanCode) {
    using namespace platform;
    if (scanCode >= kScanCodeCount)
        return 0;
    if (!gTableAdapted.load()) {
        std::lock_guard<std::mutex> lock(gTableMutex);
        if (!gTableAdapted.load()) {
            gTable = BaseVirtualKeyTable();
            AdaptVirtualKeyTable(gTable, gLanguage.load(), &SdlLayoutCharacter);
            gTableAdapted.store(true);
        }
    }
    return gTable.keys[scanCode];
}
