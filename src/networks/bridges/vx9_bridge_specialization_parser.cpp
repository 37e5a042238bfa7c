#include "networks/bridges/vx9_bridge_specialization_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool IsSpecDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpecLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpecHex(char c) { return IsSpecDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string TokenName(int32 token, const std::string& text) {
    switch (token) {
    case cVX9SpecializationLexer::kEnd:
        return "the end of the line";
    case cVX9SpecializationLexer::kUint:
    case cVX9SpecializationLexer::kFloat:
        return "a number";
    case cVX9SpecializationLexer::kIdent:
        return "\"" + text + "\"";
    case cVX9SpecializationLexer::kBad:
        return "a malformed number";
    default:
        return std::string("\"") + char(token) + "\"";
    }
}

} // namespace

// ---- lexer ----

void cVX9SpecializationLexer::SetSource(const char* text, size_t length) {
    mSource = text;
    mLength = text ? length : 0;
    mAt = 0;
    mLine = mTokenLine = mPushedLine = 1;
    mPushed = false;
    mError.clear();
}

void cVX9SpecializationLexer::PushToken(int32 token) {
    mPushed = true;
    mPushedToken = token;
    mPushedLine = mTokenLine;
}

int32 cVX9SpecializationLexer::NextToken() {
    if (mPushed) {
        mPushed = false;
        mTokenLine = mPushedLine;
        return mPushedToken;
    }
    while (mAt < mLength) {
        const char c = mSource[mAt];
        if (c == ' ' || c == '\t') {
            ++mAt;
        } else if (c == '#') {
            while (mAt < mLength && mSource[mAt] != '\n' && mSource[mAt] != '\r')
                ++mAt;
        } else {
            break;
        }
    }
    mTokenLine = mLine;
    if (mAt >= mLength)
        return kEnd;
    const char c = mSource[mAt];
    if (c == '\n' || c == '\r' || c == ';') {
        if (c == '\n')
            ++mLine;
        ++mAt;
        return kEnd;
    }
    const char next = mAt + 1 < mLength ? mSource[mAt + 1] : '\0';
    if (c == '0' && (next == 'x' || next == 'X') && mAt + 2 < mLength && IsSpecHex(mSource[mAt + 2])) {
        size_t end = mAt + 2;
        while (end < mLength && IsSpecHex(mSource[end]))
            ++end;
        uint32 v = 0;
        const auto [p, ec] = std::from_chars(mSource + mAt + 2, mSource + end, v, 16);
        mAt = end;
        if (ec != std::errc() || p != mSource + end)
            return kBad;
        mUint = v, mNumber = v, mNegative = false;
        return kUint;
    }
    if (IsSpecDigit(c) || c == '.' || (c == '-' && (IsSpecDigit(next) || next == '.'))) {
        size_t end = mAt + (c == '-' ? 1 : 0);
        bool dot = false;
        while (end < mLength && (IsSpecDigit(mSource[end]) || mSource[end] == '.' || mSource[end] == 'x')) {
            dot |= mSource[end] == '.';
            ++end;
        }
        const char* first = mSource + mAt;
        const char* last = mSource + end;
        mAt = end;
        if (dot) {
            double v = 0;
            const auto [p, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || p != last || !std::isfinite(v))
                return kBad;
            mNumber = v;
            return kFloat;
        }
        mNegative = *first == '-';
        const char* digits = first + (mNegative ? 1 : 0);
        int base = 10;
        if (last - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            base = 16, digits += 2;
        else if (last - digits > 1 && digits[0] == '0')
            base = 8, ++digits;
        uint32 v = 0;
        const auto [p, ec] = std::from_chars(digits, last, v, base);
        if (ec != std::errc() || p != last)
            return kBad;
        mUint = v;
        mNumber = mNegative ? -double(v) : double(v);
        return kUint;
    }
    if (IsSpecLetter(c)) {
        size_t end = mAt;
        while (end < mLength && (IsSpecLetter(mSource[end]) || IsSpecDigit(mSource[end]) || mSource[end] == '_'))
            ++end;
        mText.assign(mSource + mAt, end - mAt);
        mAt = end;
        return kIdent;
    }
    ++mAt;
    return int32(static_cast<unsigned char>(c));
}

bool cVX9SpecializationLexer::Fail(const std::string& why) {
    if (mError.empty())
        mError = "line " + std::to_string(mTokenLine) + ": " + why;
    return false;
}

bool cVX9SpecializationLexer::Unexpected(int32 token) { return Fail("unexpected " + TokenName(token, mText)); }

bool cVX9SpecializationLexer::Expect(int32 token) {
    const int32 t = NextToken();
    if (t == token)
        return true;
    if (token == kEnd)
        return Fail("expected the end of the line, found " + TokenName(t, mText));
    return Fail("expected " + TokenName(token, mText) + ", found " + TokenName(t, mText));
}

bool cVX9SpecializationLexer::ParseUint(uint32& out) {
    const int32 t = NextToken();
    if (t != kUint)
        return Fail("expected a whole number, found " + TokenName(t, mText));
    if (mNegative)
        return Fail("expected a whole number of 0 or more");
    out = mUint;
    return true;
}

bool cVX9SpecializationLexer::ParseFloat(float& out) {
    const int32 t = NextToken();
    if (t != kUint && t != kFloat)
        return Fail("expected a number, found " + TokenName(t, mText));
    if (std::fabs(mNumber) > 1.0e30)
        return Fail("a number too large for a height");
    out = float(mNumber);
    return true;
}

// ---- parser ----

bool cVX9BridgeSpecializationParser::Parse(const char* text, size_t length) {
    SetSource(text, length);
    mScopes.clear();
    PushScope();
    for (;;) {
        const int32 t = NextToken();
        if (t == kEnd) {
            if (AtEnd())
                return true;
            continue;
        }
        if (t != kIdent)
            return Unexpected(t);
        if (Text() == "stop")
            return true;
        if (Text() == "section") {
            if (!ParseSection())
                return false;
        } else if (Text() == "bridge") {
            if (!ParseBridge())
                return false;
        } else {
            return Unexpected(t);
        }
    }
}

bool cVX9BridgeSpecializationParser::ParseSection() {
    if (!Expect(kIdent))
        return false;
    const std::string name = Text();
    if (!ExpectEnd())
        return false;
    cVX9NetworkBridgeSpecialization body;
    if (!ParseBridgeSpecialization(nullptr, body))
        return false;
    mScopes.back()[name] = std::move(body);
    return true;
}

bool cVX9BridgeSpecializationParser::ParseBridge() {
    uint32 id = 0;
    if (!ParseUint(id) || !ExpectEnd())
        return false;
    auto it = std::find_if(mBridges.begin(), mBridges.end(), [id](const auto& b) { return b.bridgeId == id; });
    if (it == mBridges.end())
        return Fail("no bridge type has the id " + std::to_string(id));
    const size_t index = size_t(it - mBridges.begin());
    PushScope();
    for (;;) {
        const int32 t = NextToken();
        if (t == kEnd) {
            if (AtEnd()) {
                PopScope();
                return true;
            }
            continue;
        }
        if (t != kIdent)
            return Unexpected(t);
        if (Text() == "section") {
            if (!ParseSection())
                return false;
        } else if (Text() == "length") {
            cVX9NetworkBridgeTypeInfo& bridge = mBridges[index];
            uint32 n = 0;
            if (!ParseUint(n) || !ExpectEnd())
                return false;
            if (n < bridge.minimumLength || n > bridge.maximumLength || n > uint32(INT32_MAX))
                return Fail("the length " + std::to_string(n) + " lies outside the bridge type's " +
                            std::to_string(bridge.minimumLength) + " to " + std::to_string(bridge.maximumLength));
            if (bridge.specializations.count(int32(n)))
                return Fail("the length " + std::to_string(n) + " is given twice");
            cVX9NetworkBridgeSpecialization body;
            if (!ParseBridgeSpecialization(&bridge, body))
                return false;
            bridge.specializations[int32(n)] = std::move(body);
        } else if (Text() == "end") {
            if (!ExpectEnd())
                return false;
            PopScope();
            return true;
        } else {
            return Unexpected(t);
        }
    }
}

bool cVX9BridgeSpecializationParser::ParseBridgeSpecialization(cVX9NetworkBridgeTypeInfo* bridge,
                                                              cVX9NetworkBridgeSpecialization& out) {
    out.pieces.clear();
    out.heights.assign(1, 0.0f);
    float offset = 0;
    for (;;) {
        const int32 t = NextToken();
        if (t == kEnd) {
            if (AtEnd())
                break;
            continue;
        }
        if (t != kIdent)
            return Unexpected(t);
        if (Text() == "height") {
            if (!ParseFloat(offset) || !ExpectEnd())
                return false;
        } else if (Text() == "piece") {
            if (!ParsePieceItems(bridge, out))
                return false;
        } else if (Text() == "end") {
            if (!ExpectEnd())
                return false;
            break;
        } else {
            return Unexpected(t);
        }
    }
    for (auto& p : out.pieces)
        p.height += offset;
    for (float& h : out.heights)
        h += offset;
    return true;
}

const cVX9NetworkBridgeSpecialization* cVX9BridgeSpecializationParser::FindSection(const std::string& name) const {
    for (const tScope& scope : mScopes) {
        auto it = scope.find(name);
        if (it != scope.end())
            return &it->second;
    }
    return nullptr;
}

void cVX9BridgeSpecializationParser::Append(cVX9NetworkBridgeSpecialization& out,
                                            const cVX9NetworkBridgeSpecialization& from, bool reversed) {
    if (from.pieces.empty())
        return;
    const float base = out.heights.back();
    const float first = from.heights.front(), last = from.heights.back();
    const size_t n = from.pieces.size(), hn = from.heights.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t k = reversed ? n - 1 - i : i;
        cVX9NetworkBridgeSpecialization::Piece p = from.pieces[k];
        if (reversed) {
            p.orientation ^= 2;
            p.height += base - last;
        } else {
            p.height += base - first;
        }
        out.pieces.push_back(p);
        if (out.pieces.size() % mPiecesPerStep == 0) {
            const size_t at = std::min(reversed ? k / mPiecesPerStep : k / mPiecesPerStep + 1, hn - 1);
            out.heights.push_back(base + from.heights[at] - (reversed ? last : first));
        }
    }
}

bool cVX9BridgeSpecializationParser::ParsePieceItems(cVX9NetworkBridgeTypeInfo* bridge,
                                                    cVX9NetworkBridgeSpecialization& out) {
    for (;;) {
        int32 t = NextToken();
        if (t == kEnd) {
            PushToken(t);
            return true;
        }
        uint32 count = 1;
        if (t == kUint) {
            PushToken(t);
            if (!ParseUint(count) || !Expect('*'))
                return false;
            if (count > kVX9SpecializationMaxRepeat)
                return Fail("a repeat count of " + std::to_string(count) + " passes the limit of " +
                            std::to_string(kVX9SpecializationMaxRepeat));
            t = NextToken();
        }
        // What one repetition appends: a literal piece, or a section or length, forward or reversed.
        cVX9NetworkBridgeSpecialization literal;
        const cVX9NetworkBridgeSpecialization* from = nullptr;
        bool reversed = false, isLiteral = false;
        float rise = 0;
        auto lengthReference = [&](const cVX9NetworkBridgeSpecialization*& found) {
            uint32 n = 0;
            if (!Expect('(') || !ParseUint(n) || !Expect(')'))
                return false;
            if (!bridge)
                return Fail("a section cannot name a length");
            auto it = n <= uint32(INT32_MAX) ? bridge->specializations.find(int32(n)) : bridge->specializations.end();
            if (it == bridge->specializations.end())
                return Fail("the length " + std::to_string(n) + " is not given yet");
            found = &it->second;
            return true;
        };
        if (t == kIdent && Text() == "length") {
            if (!lengthReference(from))
                return false;
        } else if (t == kIdent && Text() == "rev") {
            reversed = true;
            if (!Expect('(') || !Expect(kIdent))
                return false;
            if (Text() == "length") {
                if (!lengthReference(from))
                    return false;
            } else {
                const std::string name = Text();
                from = FindSection(name);
                if (!from)
                    return Fail("no section is called \"" + name + "\"");
            }
            if (!Expect(')'))
                return false;
        } else if (t == kIdent) {
            const std::string name = Text();
            from = FindSection(name);
            if (!from)
                return Fail("no section is called \"" + name + "\"");
        } else if (t == '<') {
            isLiteral = true;
            cVX9NetworkBridgeSpecialization::Piece p;
            uint32 orientation = 0;
            float pieceOffset = 0;
            if (!ParseUint(p.modelId) || !Expect(',') || !ParseUint(orientation))
                return false;
            p.orientation = uint8(orientation & 3);
            int32 u = NextToken();
            if (u == ',') {
                if (!ParseFloat(rise))
                    return false;
                u = NextToken();
                if (u == ',') {
                    if (!ParseFloat(pieceOffset))
                        return false;
                    u = NextToken();
                }
            }
            if (u != '>')
                return Unexpected(u);
            u = NextToken();
            if (u == ':') {
                do {
                    u = NextToken();
                    if (u == kIdent && Text() == "pylon") {
                        p.kind = 1;
                    } else if (u == kIdent && Text() == "end") {
                        p.kind = 2;
                    } else if (u == kUint || u == kFloat) {
                        PushToken(u);
                        if (!ParseFloat(p.value))
                            return false;
                    } else {
                        return Unexpected(u);
                    }
                    u = NextToken();
                } while (u == ',');
            }
            PushToken(u);
            p.height = pieceOffset;
            literal.pieces.push_back(p);
        } else {
            return Unexpected(t);
        }
        const size_t each = isLiteral ? 1 : from->pieces.size();
        if (out.pieces.size() + uint64(each) * count > kVX9SpecializationMaxPieces)
            return Fail("a deck of more than " + std::to_string(kVX9SpecializationMaxPieces) + " pieces");
        // A section read before may be this very body's old definition: copy it before appending.
        const cVX9NetworkBridgeSpecialization source = isLiteral ? literal : *from;
        for (uint32 r = 0; r < count; ++r) {
            if (isLiteral) {
                const float base = out.heights.back();
                cVX9NetworkBridgeSpecialization::Piece p = source.pieces.front();
                p.height += base;
                out.pieces.push_back(p);
                if (out.pieces.size() % mPiecesPerStep == 0)
                    out.heights.push_back(base + rise);
            } else {
                Append(out, source, reversed);
            }
        }
    }
}
