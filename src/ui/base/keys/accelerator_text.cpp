#include "ui/base/keys/accelerator_text.h"

#include <string_view>

#include "ui/base/keys/kw_win_key_accelerator_interface.h"
#include "util/text/jn_string.h"

namespace {

using std::string_view;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

string_view TrimBlanks(string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Key words are English: letters are A-Z and a-z whatever the C library's locale (a Turkish one
// pairs I with a dotless i, a Latin-1 one takes bytes above 127 for letters).
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c) {
    return char(JNTolowerWImp(static_cast<unsigned char>(c)));
}

// Reads the leading hexadecimal digits of `s` (at least one, at most eight).
bool ReadHex(string_view s, uint32& value) {
    size_t n = 0;
    uint32 v = 0;
    while (n < s.size() && IsHexDigit(s[n])) {
        if (n == 8)
            return false;
        const char c = Lower(s[n]);
        v = (v << 4) | uint32(c <= '9' ? c - '0' : c - 'a' + 10);
        ++n;
    }
    value = v;
    return n > 0;
}

// Reads the leading decimal digits of `s` (at least one), refusing a value above `limit`.
bool ReadDecimal(string_view s, uint32 limit, uint32& value) {
    size_t n = 0;
    uint64 v = 0;
    while (n < s.size() && IsDigit(s[n])) {
        v = v * 10 + uint64(s[n] - '0');
        if (v > limit)
            return false;
        ++n;
    }
    value = uint32(v);
    return n > 0;
}

// Splits at runs of blanks.
std::vector<string_view> Words(string_view s) {
    std::vector<string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

constexpr std::pair<const char*, uint32> kKeyNames[] = {
    {"numlock", 144}, {"capslock", 20}, {"scrolllock", 145}, {"back", 8},      {"tab", 9},
    {"return", 13},   {"enter", 13},    {"pause", 19},       {"break", 3},     {"cancel", 3},
    {"esc", 27},      {"space", 32},    {"pageup", 33},      {"pagedown", 34}, {"end", 35},
    {"home", 36},     {"left", 37},     {"up", 38},          {"right", 39},    {"down", 40},
    {"printscreen", 44}, {"insert", 45}, {"delete", 46},     {"help", 47},
};

// The first punctuation rule that fits the word's beginning; 0 when none does.
uint32 PunctuationKey(string_view word) {
    const char c = word.front();
    switch (c) {
    case '`': case '~': return 192;
    case '-': case '_': return 189;
    case '=': case '+': return 187;
    case '[': case '{': return 219;
    case ']': case '}': return 221;
    case '\\': case '|': return 220;
    case ';': case ':': return 186;
    case '\'': case '"': return 222;
    case ',': case '<': return 188;
    case '.': case '>': return 190;
    case '/': case '?': return 191;
    default: break;
    }
    return word.substr(0, 9) == "semicolon" ? 186 : 0;
}

struct tKey {
    uint32 code = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool release = false;
};

// Applies one key word; false (with the reason) for a word whose number is malformed or too large.
bool ApplyKeyWord(string_view raw, tKey& key, std::string& why) {
    std::string word(TrimBlanks(raw));
    for (char& c : word)
        c = Lower(c);
    const string_view w(word);
    const uint32 kMaxCode = nKWAccelKey::kCodeMask;
    uint32 value = 0;

    if (w == "down" && key.code != 0) {
        key.release = false;
    } else if (w == "up" && key.code != 0) {
        key.release = true;
    } else if (w == "control") {
        key.control = true;
    } else if (w == "shift") {
        key.shift = true;
    } else if (w == "alt") {
        key.alt = true;
    } else if (w.size() == 1 && (IsLetter(w[0]) || IsDigit(w[0]))) {
        key.code = uint32(JNToupperWImp(static_cast<unsigned char>(w[0])));
    } else if (w.substr(0, 2) == "0x") {
        if (!ReadHex(w.substr(2), value) || value > kMaxCode) {
            why = "the key code \"" + word + "\" is not a number from 0x0 to 0xffff";
            return false;
        }
        key.code = value;
    } else if (!w.empty() && w.find_first_not_of("0123456789") == string_view::npos) {
        if (!ReadDecimal(w, kMaxCode, value)) {
            why = "the key code " + word + " is larger than 65535";
            return false;
        }
        key.code = value;
    } else {
        for (const auto& [name, code] : kKeyNames) {
            if (w.find(name) != string_view::npos) {
                key.code = code;
                return true;
            }
        }
        if (!w.empty()) {
            if (const uint32 punctuation = PunctuationKey(w)) {
                key.code = punctuation;
                return true;
            }
        }
        if (w.size() >= 2 && w[0] == 'f' && IsDigit(w[1])) {
            if (!ReadDecimal(w.substr(1), kMaxCode - 111, value)) {
                why = "the function key " + word + " does not exist";
                return false;
            }
            key.code = 111 + value;
        } else if (const size_t at = w.find("numpad"); at != string_view::npos) {
            const string_view rest = TrimBlanks(w.size() > 6 ? w.substr(6) : string_view());
            if (rest.empty())
                return true;
            if (IsDigit(rest[0])) {
                if (!ReadDecimal(rest, kMaxCode - 96, value)) {
                    why = "the number pad key " + word + " does not exist";
                    return false;
                }
                key.code = 96 + value;
            } else if (rest.find('*') != string_view::npos) {
                key.code = 106;
            } else if (rest.find('+') != string_view::npos) {
                key.code = 107;
            } else if (rest.find('-') != string_view::npos) {
                key.code = 109;
            } else if (rest.find('.') != string_view::npos) {
                key.code = 110;
            } else if (rest.find('/') != string_view::npos) {
                key.code = 111;
            }
        }
        // Any other word is passed over.
    }
    return true;
}

// Reads the command part's first four "0x" numbers; false for one that is not a 32-bit number.
bool ReadCommand(string_view command, cKWMessage& message, std::string& why) {
    const size_t quote = command.find('"');
    if (quote != string_view::npos)
        command = command.substr(0, quote);
    uint32 words[4] = {0, 0, 0, 0};
    int found = 0;
    for (string_view raw : Words(command)) {
        if (found == 4)
            break;
        const string_view w = TrimBlanks(raw);
        if (w.size() < 2 || w[0] != '0' || w[1] != 'x')
            continue;
        uint32 value = 0;
        const string_view digits = w.substr(2);
        if (!ReadHex(digits, value)) {
            why = "the command word \"" + std::string(w) + "\" is not a 32-bit number";
            return false;
        }
        words[found++] = value;
    }
    message = cKWMessage{words[0], words[1], words[2], words[3]};
    return true;
}

// One line: false (with the reason) when the line is refused; true otherwise, with `accepted`
// false for lines that are no accelerator at all.
bool ParseLine(string_view line, uint32& accelerator, cKWMessage& message, bool& accepted, std::string& why) {
    accepted = false;
    line = TrimBlanks(line);
    if (line.empty() || line[0] == ';' || line.substr(0, 2) == "//")
        return true;
    const size_t hex = line.find("0x");
    const size_t equals = line.find('=');
    if (hex == string_view::npos || equals == string_view::npos)
        return true;

    size_t split = equals;
    size_t keyEnd = equals;
    const size_t second = line.find('=', equals + 1);
    if (second != string_view::npos && second < hex) {
        split = second;
        keyEnd = second - 1;
    }
    tKey key;
    for (string_view word : Words(line.substr(0, keyEnd))) {
        if (!ApplyKeyWord(word, key, why))
            return false;
    }
    if (!ReadCommand(line.substr(split + 1), message, why))
        return false;
    if (key.code == 0) {
        if (key.control) {
            key.code = 17;
            key.control = false;
        } else if (key.shift) {
            key.code = 16;
            key.shift = false;
        } else if (key.alt) {
            key.code = 18;
            key.alt = false;
        }
    }
    if (key.code == 0) {
        why = "the keys \"" + std::string(TrimBlanks(line.substr(0, keyEnd))) + "\" name no key";
        return false;
    }
    accelerator = key.code | (key.release ? nKWAccelKey::kRelease : 0) | (key.control ? nKWAccelKey::kControl : 0) |
                  (key.shift ? nKWAccelKey::kShift : 0) | (key.alt ? nKWAccelKey::kAlt : 0);
    accepted = true;
    return true;
}

} // namespace

namespace nKWAccelText {

void Parse(const char* text, size_t size, const std::string& source, tResult& result) {
    size_t at = 0;
    uint32 lineNumber = 1;
    while (at < size) {
        // One line: up to CR or LF; CR LF counts as one break.
        const size_t start = at;
        while (at < size && text[at] != '\r' && text[at] != '\n')
            ++at;
        const string_view line(text + start, at - start);
        const uint32 number = lineNumber;
        if (at < size) {
            if (text[at] == '\r' && at + 1 < size && text[at + 1] == '\n')
                ++at;
            ++at;
            ++lineNumber;
        }
        std::string why;
        if (line.size() > kMaxLineLength) {
            why = "the line is longer than " + std::to_string(kMaxLineLength) + " bytes";
        } else {
            uint32 key = 0;
            cKWMessage message{0, 0, 0, 0};
            bool accepted = false;
            if (ParseLine(line, key, message, accepted, why)) {
                if (accepted)
                    result.entries.emplace(key, message);
                continue;
            }
        }
        result.problems.push_back(source + ", line " + std::to_string(number) + ": " + why +
                                  "; the line is refused");
    }
}

} // namespace nKWAccelText
