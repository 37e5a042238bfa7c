#include "occupants/signs/sign_text_cap.h"

bool VX9CapSignText(std::string& text, uint32 maxChars) {
    uint32 chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a code point starts the next character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) {
                text.resize(i);
                return true;
            }
            ++chars;
        }
    }
    return false;
}
