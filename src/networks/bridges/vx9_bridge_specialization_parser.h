// The bridge specialization language: for a bridge type and a span length, the exact sequence of
// deck and pylon pieces with their heights.
//
//   section ramp              # a named list of pieces, global or inside a bridge
//   piece 2*<0x1234,0,1.5> <0x1235,1>:pylon,0.5
//   end
//   bridge 0x10               # the bridge type with that id
//   length 6
//   height 2                  # raises every piece and height of this body
//   piece ramp 2*length(4) rev(ramp) rev(length(4))
//   end
//   end
//   stop                      # the rest of the text is not read
//
// A section's body is built aside and filed when it ends, so it never reads itself. Repeat counts
// are capped at kVX9SpecializationMaxRepeat and a body's pieces at kVX9SpecializationMaxPieces. A
// bad text stops the reading with its line named; what was complete before it stays.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ground/types.h"
#include "networks/bridges/vx9_network_bridge_type_info.h"

inline constexpr uint32 kVX9SpecializationMaxRepeat = 1000;
inline constexpr uint32 kVX9SpecializationMaxPieces = 20000;

// The lexer: numbers, identifiers, single characters and ends of statements.
class cVX9SpecializationLexer {
public:
    enum : int32 { kEnd = 0, kUint = 256, kFloat = 257, kIdent = 258, kBad = 259 };

    void SetSource(const char* text, size_t length);
    // 0 at a line break, a ";" or the end of the input; see AtEnd.
    int32 NextToken();
    void PushToken(int32 token);
    bool AtEnd() const { return mAt >= mLength && !mPushed; }
    bool Expect(int32 token);
    bool ExpectEnd() { return Expect(kEnd); }
    bool ParseUint(uint32& out);
    bool ParseFloat(float& out);
    bool Unexpected(int32 token);

    uint32 UintValue() const { return mUint; }
    double NumberValue() const { return mNumber; }
    const std::string& Text() const { return mText; }
    // The line of the last token read.
    uint32 Line() const { return mTokenLine; }
    const std::string& Error() const { return mError; }

protected:
    bool Fail(const std::string& why);

private:
    const char* mSource = nullptr;
    size_t mLength = 0, mAt = 0;
    uint32 mLine = 1, mTokenLine = 1, mPushedLine = 1;
    bool mPushed = false;
    int32 mPushedToken = 0;
    uint32 mUint = 0;
    bool mNegative = false;
    double mNumber = 0;
    std::string mText;
    std::string mError;
};

class cVX9BridgeSpecializationParser : public cVX9SpecializationLexer {
public:
    cVX9BridgeSpecializationParser(std::vector<cVX9NetworkBridgeTypeInfo>& bridges, uint32 piecesPerStep)
        : mBridges(bridges), mPiecesPerStep(piecesPerStep == 0 ? 1 : piecesPerStep) {}
    // True when the text was read to its end or to "stop"; false with Error() naming the line.
    bool Parse(const char* text, size_t length);

private:
    using tScope = std::map<std::string, cVX9NetworkBridgeSpecialization>;
    bool ParseBridge();
    bool ParseBridgeSpecialization(cVX9NetworkBridgeTypeInfo* bridge, cVX9NetworkBridgeSpecialization& out);
    bool ParsePieceItems(cVX9NetworkBridgeTypeInfo* bridge, cVX9NetworkBridgeSpecialization& out);
    bool ParseSection();
    const cVX9NetworkBridgeSpecialization* FindSection(const std::string& name) const;
    void Append(cVX9NetworkBridgeSpecialization& out, const cVX9NetworkBridgeSpecialization& from, bool reversed);
    void PushScope() { mScopes.emplace_back(); }
    void PopScope() { mScopes.pop_back(); }

    std::vector<cVX9NetworkBridgeTypeInfo>& mBridges;
    uint32 mPiecesPerStep;
    std::vector<tScope> mScopes;
};
