// Reading a command's arguments from its input set and writing its results into its output set.
//
// Arguments are the input set's parameters 0, 1, 2 … An absent argument reads as 0, false or an
// empty text; keywords are whole texts compared with case ignored. The strict readers (Read…) also
// say whether the argument is there and is a number, for the arguments that a command cannot do
// without.
#pragma once

#include "ground/types.h"
#include "util/text/jn_string.h"

class cIKWCommandParameterSet;
class cIKWVariant;

class cKWCommandArguments {
public:
    // `name` is the command's name, used in log lines.
    cKWCommandArguments(cIKWCommandParameterSet& input, cIKWCommandParameterSet& output, const char* name);

    cIKWCommandParameterSet& Input() const { return mInput; }
    cIKWCommandParameterSet& Output() const { return mOutput; }
    const char* Name() const { return mName; }

    bool Has(uint32 i) const;
    int32 Sint32(uint32 i) const;
    uint32 Uint32(uint32 i) const;
    bool Bool(uint32 i) const;
    float Float32(uint32 i) const;
    double Float64(uint32 i) const;
    cJNString String(uint32 i) const;
    // Argument i equals the word (whole, case ignored).
    bool Is(uint32 i, const char* word) const;
    // Any argument equals the word.
    bool Any(const char* word) const;

    // True when argument i is present and is a number (a numeric value, or a text holding a decimal
    // or 0x-hexadecimal number) that its type can hold; the value is then stored in out. Fractions
    // are cut toward zero; not-a-number, the infinities and numbers past the type's range are
    // refused. A hexadecimal text is the 32 bits it spells, for either type. Ids, message types and
    // data words (ReadBits32) are bit patterns: anything from -2^31 to 2^32 - 1 gives its 32 bits.
    // The float reader refuses what would come out infinite.
    bool ReadSint32(uint32 i, int32& out) const;
    bool ReadUint32(uint32 i, uint32& out) const;
    bool ReadBits32(uint32 i, uint32& out) const;
    bool ReadFloat32(uint32 i, float& out) const;

    // For arguments that may be left out or given as a word: false only when argument i is a number
    // that the type cannot hold (as the strict readers judge it). Otherwise true, with out set to
    // the number, or to what Sint32, Uint32 give for a missing argument or a word (0 mostly).
    bool CheckedSint32(uint32 i, int32& out) const;
    bool CheckedUint32(uint32 i, uint32& out) const;
    bool CheckedBits32(uint32 i, uint32& out) const;

    void SetStatus(int32 status) const;
    // Sets status 2 and writes "<command>: <message>" to the log.
    void Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    void SetOutput(uint32 i, const cIKWVariant& value) const;
    void SetOutputSint32(uint32 i, int32 value) const;
    void SetOutputUint32(uint32 i, uint32 value) const;
    void SetOutputSint64(uint32 i, int64 value) const;
    void SetOutputUint64(uint32 i, uint64 value) const;
    void SetOutputFloat32(uint32 i, float value) const;
    void SetOutputFloat64(uint32 i, double value) const;
    void SetOutputBool(uint32 i, bool value) const;
    void SetOutputString(uint32 i, const cJNString& value) const;

private:
    enum class eNumber { kNotANumber, kFits, kOutOfRange };
    // Argument i judged as a number within [low, high] (whole bounds); a hexadecimal text fits when
    // it has at most 32 bits. A missing argument or a word is kNotANumber.
    eNumber Number(uint32 i, double low, double high, int64& value) const;
    // The checked readers' common part: the number's 32 bits, or those of the variant's signed or
    // unsigned reading of a missing argument or a word; false for a number outside [low, high].
    bool Checked(uint32 i, double low, double high, bool isSigned, uint32& bits) const;
    bool IsNumber(uint32 i) const;
    // True when argument i (a number, as IsNumber found) is a hexadecimal text; its value is then
    // stored in value.
    bool HexText(uint32 i, uint64& value) const;

    cIKWCommandParameterSet& mInput;
    cIKWCommandParameterSet& mOutput;
    const char* mName;
};

// True when the text is a decimal number (sign, digits, point, exponent) or 0x followed by hex digits.
bool KWIsCommandNumberText(const char* text);
