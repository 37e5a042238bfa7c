// The language utility: localised text for one language and country. Day and month names, the
// thousands and decimal separators, the currency symbol and its placement, number, money, time and
// date text, case mapping and comparison, and a few traits of the language (character set,
// input-method editing, name order, driving side, measurement system).
//
// All text is made by this code from the language tables; nothing depends on the C library's
// locale, which the system never changes.
#pragma once

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

inline constexpr uint32 kIKWLanguageUtilityIID = 0x1054B7D5;

class cIKWLanguageUtility : public cIKWUnknown {
public:
    enum DateFormat : uint32 {
        kDateNumeric = 0,          // month, day and year as numbers
        kDateNumericMonthYear = 1, // month and year as numbers
        kDateMonthNameDayYear = 2,
        kDateMonthNameYear = 3,
        kDateAbbrMonthNameDayYear = 4,
        kDateAbbrMonthNameYear = 5,
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // Names: days 1 (Monday) to 7 (Sunday), months 1 to 12. Without a name for the language, day
    // or month, `out` becomes "Untranslated" and the result is false.
    virtual bool GetDayName(uint8 day, cIKWString& out) const = 0;
    virtual bool GetAbbrDayName(uint8 day, cIKWString& out) const = 0;
    virtual bool GetMonthName(uint8 month, cIKWString& out) const = 0;
    virtual bool GetAbbrMonthName(uint8 month, cIKWString& out) const = 0;

    // Hours of 24 and more are taken modulo 24 (negative hours count back from midnight), minutes
    // and seconds of 60 and more modulo 60. A negative second leaves the seconds out; a negative
    // minute leaves minutes and seconds out.
    virtual bool MakeTimeString(int32 hour, int32 minute, int32 second, cIKWString& out) const = 0;
    // False, with `out` unchanged, for a format that is not a DateFormat.
    virtual bool MakeDateString(int32 month, int32 day, uint32 year, cIKWString& out,
                                DateFormat format) const = 0;

    virtual bool GetCurrencySymbol(cIKWString& out) const = 0;
    virtual bool DoesCurrencySymbolPrecedeAmount() const = 0;
    virtual bool IsSpaceBetweenCurrencySymbolAndAmount() const = 0;
    // Both set `out` for every language; the result is false for languages without separators of
    // their own (the English ones are given).
    virtual bool GetThousandSeparator(cIKWString& out) const = 0;
    virtual bool GetDecimalSeparator(cIKWString& out) const = 0;

    // `symbol` null: the language's currency symbol.
    virtual bool MakeMoneyString(int64 amount, cIKWString& out, const cIKWString* symbol) const = 0;
    // `format` holds text around one floating conversion ("%", flags, width, precision, then one
    // of "fegEG"), "%%" standing for "%". The amount is printed with the conversion, grouped, given
    // the language's decimal separator and placed like MakeMoneyString places it. False, with
    // `out` empty, for a format without such a conversion.
    virtual bool MakeFormattedMoneyString(double value, cIKWString& out, const cIKWString& format,
                                          const cIKWString* symbol) const = 0;
    virtual bool MakeNumberString(int64 value, cIKWString& out) const = 0;
    // The value printed with `format` as it stands, without separators. The format may hold at
    // most one conversion, a floating one; any other format gives false and `out` empty.
    virtual bool MakeFormattedNumberString(double value, cIKWString& out, const cIKWString& format) const = 0;

    // Changes the case of the ASCII letters only.
    virtual bool ConvertToLowerCase(const cIKWString& in, cIKWString& out) const = 0;
    virtual bool ConvertToUpperCase(const cIKWString& in, cIKWString& out) const = 0;
    // Negative, 0 or positive, like strcmp; without case sensitivity ASCII letters compare equal
    // in either case.
    virtual int32 CompareStrings(const cIKWString& a, const cIKWString& b, bool caseSensitive) const = 0;

    // Traits of the language.
    virtual int32 GetCharacterSetFromLanguage() const = 0;
    virtual bool DoesLanguageUseCharacterSet(int32 codePage) const = 0;
    virtual uint32 GetLanguageRoadDrivingSide() const = 0; // 0 left, 1 right
    virtual uint32 GetMeasurementSystem() const = 0;       // 0 imperial (United States), 1 metric
    virtual bool AreFirstAndLastNamesReversed() const = 0;
    virtual bool DoesLanguageUseInputMethodEditing() const = 0;
    virtual bool DoesLanguageUseMultiByteCharacters() const = 0;

protected:
    ~cIKWLanguageUtility() = default;
};

class cJNLanguageUtility : public cIKWLanguageUtility {
public:
    cJNLanguageUtility();
    virtual ~cJNLanguageUtility();
    cJNLanguageUtility(const cJNLanguageUtility&) = delete;
    cJNLanguageUtility& operator=(const cJNLanguageUtility&) = delete;

    // Answers kIKWLanguageUtilityIID and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // At a count of 1 or less the utility destroys itself.
    uint32 Release() override;

    bool Init() override;
    bool Shutdown() override { return true; }

    bool GetDayName(uint8 day, cIKWString& out) const override;
    bool GetAbbrDayName(uint8 day, cIKWString& out) const override;
    bool GetMonthName(uint8 month, cIKWString& out) const override;
    bool GetAbbrMonthName(uint8 month, cIKWString& out) const override;

    bool MakeTimeString(int32 hour, int32 minute, int32 second, cIKWString& out) const override;
    bool MakeDateString(int32 month, int32 day, uint32 year, cIKWString& out,
                        DateFormat format) const override;

    bool GetCurrencySymbol(cIKWString& out) const override;
    bool DoesCurrencySymbolPrecedeAmount() const override;
    bool IsSpaceBetweenCurrencySymbolAndAmount() const override;
    bool GetThousandSeparator(cIKWString& out) const override;
    bool GetDecimalSeparator(cIKWString& out) const override;

    bool MakeMoneyString(int64 amount, cIKWString& out, const cIKWString* symbol) const override;
    bool MakeFormattedMoneyString(double value, cIKWString& out, const cIKWString& format,
                                  const cIKWString* symbol) const override;
    bool MakeNumberString(int64 value, cIKWString& out) const override;
    bool MakeFormattedNumberString(double value, cIKWString& out, const cIKWString& format) const override;

    bool ConvertToLowerCase(const cIKWString& in, cIKWString& out) const override;
    bool ConvertToUpperCase(const cIKWString& in, cIKWString& out) const override;
    int32 CompareStrings(const cIKWString& a, const cIKWString& b, bool caseSensitive) const override;

    int32 GetCharacterSetFromLanguage() const override;
    bool DoesLanguageUseCharacterSet(int32 codePage) const override;
    uint32 GetLanguageRoadDrivingSide() const override;
    uint32 GetMeasurementSystem() const override;
    bool AreFirstAndLastNamesReversed() const override;
    bool DoesLanguageUseInputMethodEditing() const override;
    bool DoesLanguageUseMultiByteCharacters() const override;

    virtual void SetLanguage(uint32 language) { mLanguage = language; }
    virtual void SetCountry(uint32 country) { mCountry = country; }
    uint32 GetLanguage() const { return mLanguage; }
    uint32 GetCountry() const { return mCountry; }

private:
    struct sSeparators;
    sSeparators Separators() const;
    // The amount text around already printed digits, with the sign and symbol of the language.
    void ComposeMoney(bool negative, const std::string& digits, const std::string& symbol,
                      std::string& out) const;
    bool LookUpName(const char* name, cIKWString& out) const;

    uint32 mRefCount = 0;
    uint32 mLanguage;
    uint32 mCountry;
    cJNString mGroupingSpace; // U+00A0, the space between digit groups and beside the symbol
};

// Converts text held as UTF-8 into the framework code page, in place. True when all of it could
// be converted; otherwise the text is left as it was.
bool ConvertUTF8StringToDestinationFormat(cIKWString& text);
