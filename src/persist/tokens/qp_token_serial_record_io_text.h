// The text form of token records. A definition reads "name[ id, type, count ]= " at the start of a
// line and values follow, each ended by ", ". A ";" starts a comment that runs to the end of the
// line. Numbers are read without the C library's scanf: each is a bounded token converted by hand as
// "%u", "%d", "%lld" or "%lf" would, with "." as the decimal point whatever the locale.
#pragma once

#include "persist/tokens/qp_token_serial_record_io.h"

class cQPTokenSerialRecordIO_Text : public cQPTokenSerialRecordIO {
public:
    // The longest token (a name, a number, a string value) the reader collects.
    static constexpr uint32 kMaxTokenLength = 1u << 20;

    using cQPTokenSerialRecordIO::cQPTokenSerialRecordIO;

    bool ReadTokenDef(cKWPersistTokenDef& def) override;
    bool Read(uint8& value) override;
    bool Read(int8& value) override;
    bool Read(uint16& value) override;
    bool Read(int16& value) override;
    bool Read(uint32& value) override;
    bool Read(int32& value) override;
    bool Read(uint64& value) override;
    bool Read(int64& value) override;
    bool Read(float& value) override;
    bool Read(double& value) override;
    bool Read(cJNString& value) override;
    bool Read(cKWPersistResourceKey& value) override;

    bool WriteTokenDef(const cJNString& name, const cKWPersistTokenDef& def) override;
    bool Write(const uint8& value) override;
    bool Write(const int8& value) override;
    bool Write(const uint16& value) override;
    bool Write(const int16& value) override;
    bool Write(const uint32& value) override;
    bool Write(const int32& value) override;
    bool Write(const uint64& value) override;
    bool Write(const int64& value) override;
    bool Write(const float& value) override;
    bool Write(const double& value) override;
    bool Write(const cJNString& value) override;
    bool Write(const cKWPersistResourceKey& value) override;

    // Every value takes at least its ", " ... in practice at least one byte (its delimiter).
    bool CanHoldValues(const cKWPersistTokenDef& def) const override;

    // Conversions of one token as the C library's scanf would convert it; false when no number
    // starts the text. Unsigned: an optional sign (a minus wraps around), decimal digits; values
    // beyond the range stop at its top.
    static bool ScanUnsigned(const cJNString& text, uint64 max, uint64& value);
    static bool ScanSigned(const cJNString& text, int64& value);
    static bool ScanDouble(const cJNString& text, double& value);

private:
    bool ReadChar(char& c);
    bool GetToken(cJNString& text, char delimiter);
    bool ReadUnsigned32(uint32& value, uint64 max);
    bool WriteText(const char* text, uint32 length);
};
