#include "util/system/language/jn_language_utility.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "util/system/language/language_calendar_names.h"
#include "util/system/language/language_tables.h"
#include "util/text/jn_encoding.h"

namespace {

constexpr const char* kUntranslated = "Untranslated";
constexpr const char* kNoBreakSpace = "\xC2\xA0"; // U+00A0 in UTF-8
// Widths and precisions above this are refused in caller-given formats: nothing sensible needs
// them, and they would make the formatter allocate without bound.
constexpr uint32 kMaxFieldWidth = 128;

std::string Digits(uint64 magnitude) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    return std::string(buffer, static_cast<size_t>(end - buffer));
}

// Groups a run of digits in threes from the right: "1234567" -> "1<sep>234<sep>567".
std::string GroupDigits(const std::string& digits, const std::string& separator) {
    std::string out;
    size_t first = digits.size() % 3;
    if (first == 0)
        first = 3;
    out.append(digits, 0, first);
    for (size_t pos = first; pos < digits.size(); pos += 3) {
        out += separator;
        out.append(digits, pos, 3);
    }
    return out;
}

uint64 Magnitude(int64 value) {
    return value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `pos` into `value` (capped); false when it exceeds kMaxFieldWidth.
bool ReadField(const std::string& text, size_t& pos, uint32& value) {
    value = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        value = value * 10 + static_cast<uint32>(text[pos] - '0');
        if (value > kMaxFieldWidth)
            return false;
    }
    return true;
}

// Checks the conversion starting at text[pos] == '%' (not "%%"): flags, width, precision, an
// optional "l" when `allowLong`, then one of "fegEG". On success `pos` is just past it.
bool ReadFloatConversion(const std::string& text, size_t& pos, bool allowLong) {
    ++pos; // the '%'
    while (pos < text.size() && std::strchr("-+ 0#", text[pos]) && text[pos] != '\0')
        ++pos;
    uint32 field = 0;
    if (!ReadField(text, pos, field))
        return false;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!ReadField(text, pos, field))
            return false;
    }
    if (allowLong && pos < text.size() && text[pos] == 'l')
        ++pos;
    if (pos >= text.size() || !std::strchr("fegEG", text[pos]) || text[pos] == '\0')
        return false;
    ++pos;
    return true;
}

std::string CollapsePercents(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%')
            ++i;
    }
    return out;
}

bool InList(uint32 value, std::initializer_list<uint32> list) {
    for (uint32 v : list) {
        if (v == value)
            return true;
    }
    return false;
}

// The text in the system code page when all of it converts; otherwise the UTF-8 text itself,
// whose ASCII bytes mean the same in every code page the system knows.
std::string ToSystemCodePage(const cIKWString& text) {
    cJNString converted;
    if (ConvertStringEncoding(text, converted, kJNCodePageSystem))
        return converted.str();
    return std::string(text.Data(), text.Strlen());
}

bool ConvertCase(const cIKWString& in, cIKWString& out, char* (*change)(char*)) {
    cJNString system;
    const bool toSystem = ConvertStringEncoding(in, system, kJNCodePageSystem);
    std::string bytes = toSystem ? system.str() : std::string(in.Data(), in.Strlen());
    change(bytes.data());
    if (toSystem) {
        cJNString back;
        back.FromChar(bytes.data(), static_cast<uint32>(bytes.size()));
        if (ConvertStringEncoding(back, kJNCodePageSystem, out))
            return true;
        // Not convertible back: change the case of the UTF-8 text itself.
        bytes.assign(in.Data(), in.Strlen());
        change(bytes.data());
    }
    out.FromChar(bytes.data(), static_cast<uint32>(bytes.size()));
    return true;
}

} // namespace

// ---- Object --------------------------------------------------------------------------------------

struct cJNLanguageUtility::sSeparators {
    const char* thousands; // null: the grouping space
    const char* decimal;
    bool own; // false: the language has no separators of its own
    bool symbolFirst;
    bool spaceBetween;
};

cJNLanguageUtility::cJNLanguageUtility()
    : mLanguage(kJNLanguageEnglish), mCountry(kJNCountryUnitedStates), mGroupingSpace(kNoBreakSpace) {}

cJNLanguageUtility::~cJNLanguageUtility() {
    Shutdown();
}

bool cJNLanguageUtility::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWLanguageUtilityIID || iid == kIKWUnknownIID) {
        *out = static_cast<cIKWLanguageUtility*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32 cJNLanguageUtility::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJNLanguageUtility::Init() {
    mGroupingSpace.FromChar(kNoBreakSpace);
    ConvertUTF8StringToDestinationFormat(mGroupingSpace);
    return true;
}

// ---- Names ---------------------------------------------------------------------------------------

bool cJNLanguageUtility::LookUpName(const char* name, cIKWString& out) const {
    const bool found = name && *name;
    out.FromChar(found ? name : kUntranslated);
    ConvertUTF8StringToDestinationFormat(out);
    return found;
}

bool cJNLanguageUtility::GetDayName(uint8 day, cIKWString& out) const {
    return LookUpName(JNGetDayName(mLanguage, day), out);
}

bool cJNLanguageUtility::GetAbbrDayName(uint8 day, cIKWString& out) const {
    return LookUpName(JNGetAbbrDayName(mLanguage, day), out);
}

bool cJNLanguageUtility::GetMonthName(uint8 month, cIKWString& out) const {
    return LookUpName(JNGetMonthName(mLanguage, month), out);
}

bool cJNLanguageUtility::GetAbbrMonthName(uint8 month, cIKWString& out) const {
    return LookUpName(JNGetAbbrMonthName(mLanguage, month), out);
}

// ---- Time and date -------------------------------------------------------------------------------

bool cJNLanguageUtility::MakeTimeString(int32 hour, int32 minute, int32 second, cIKWString& out) const {
    uint32 h = static_cast<uint32>(((hour % 24) + 24) % 24);
    const bool withMinutes = minute >= 0;
    const bool withSeconds = withMinutes && second >= 0;
    const uint32 m = withMinutes ? static_cast<uint32>(minute % 60) : 0;
    const uint32 s = withSeconds ? static_cast<uint32>(second % 60) : 0;

    if (mLanguage == 1 || mLanguage == 42) {
        const char* suffix = h >= 12 ? "pm" : "am";
        if (h == 0)
            h = 12;
        else if (h > 12)
            h -= 12;
        if (withSeconds)
            out.Sprintf("%u:%.2u:%.2u %s", h, m, s, suffix);
        else if (withMinutes)
            out.Sprintf("%u:%.2u %s", h, m, suffix);
        else
            out.Sprintf("%u %s", h, suffix);
        return true;
    }

    bool padHour = false;
    char separator = ':';
    if (InList(mLanguage, {2, 3, 4, 10, 16, 29})) {
        padHour = true;
    } else if (InList(mLanguage, {8, 9, 36, 39, 40})) {
        padHour = true;
        separator = '.';
    } else if (InList(mLanguage, {5, 28})) {
        separator = '.';
    }
    // The hour alone is always written with ":00".
    if (withSeconds)
        out.Sprintf(padHour ? "%.2u%c%.2u%c%.2u" : "%u%c%.2u%c%.2u", h, separator, m, separator, s);
    else if (withMinutes)
        out.Sprintf(padHour ? "%.2u%c%.2u" : "%u%c%.2u", h, separator, m);
    else
        out.Sprintf(padHour ? "%.2u:00" : "%u:00", h);
    return true;
}

bool cJNLanguageUtility::MakeDateString(int32 month, int32 day, uint32 year, cIKWString& out,
                                        DateFormat format) const {
    if (format > kDateAbbrMonthNameYear)
        return false;
    cJNString yearText;
    if (year < 100)
        yearText.Sprintf("%02u", year);
    else if (year < 1000)
        yearText.Sprintf("%03u", year);
    else if (year < 10000)
        yearText.Sprintf("%04u", year);
    else
        yearText.Sprintf("%05u", year);
    const char* Y = yearText.ToChar();
    const auto M = static_cast<uint32>(month);
    const auto D = static_cast<uint32>(day);

    cJNString name, abbr;
    if (format >= kDateMonthNameDayYear) {
        // A month without a name shows as "Untranslated".
        GetMonthName(static_cast<uint8>(month >= 1 && month <= 12 ? month : 0), name);
        GetAbbrMonthName(static_cast<uint8>(month >= 1 && month <= 12 ? month : 0), abbr);
    }
    const char* N = name.ToChar();
    const char* A = abbr.ToChar();

    cJNString text;
    if (mLanguage == 15) {
        switch (format) {
        case kDateNumeric:
            text.Sprintf("%s/%u/%u", Y, M, D);
            break;
        case kDateNumericMonthYear:
            text.Sprintf("%s/%u", Y, M);
            break;
        case kDateMonthNameDayYear:
            text.Sprintf("%s.%s.%u", Y, N, D);
            break;
        case kDateMonthNameYear:
            text.Sprintf("%s.%s", Y, N);
            break;
        case kDateAbbrMonthNameDayYear:
            text.Sprintf("%s.%s.%u", Y, A, D);
            break;
        case kDateAbbrMonthNameYear:
            text.Sprintf("%s.%s", Y, A);
            break;
        }
    } else if (InList(mLanguage, {17, 18, 20})) {
        switch (format) {
        case kDateNumeric:
            text.Sprintf("%s-%u-%u", Y, M, D);
            break;
        case kDateNumericMonthYear:
            text.Sprintf("%s-%u", Y, M);
            break;
        case kDateMonthNameDayYear:
            text.Sprintf("%s %s %u", Y, N, D);
            break;
        case kDateMonthNameYear:
            text.Sprintf("%s %s", Y, N);
            break;
        case kDateAbbrMonthNameDayYear:
            text.Sprintf("%s %s %u", Y, A, D);
            break;
        case kDateAbbrMonthNameYear:
            text.Sprintf("%s %s", Y, A);
            break;
        }
    } else if (InList(mLanguage, {2, 3, 5, 6, 13, 19, 35, 7, 8, 9, 14, 4, 10, 11, 16})) {
        // Day before month; the numeric forms differ in their separator.
        const char separator = InList(mLanguage, {7, 8, 9, 14})     ? '-'
                               : InList(mLanguage, {4, 10, 11, 16}) ? '.'
                                                                    : '/';
        switch (format) {
        case kDateNumeric:
            text.Sprintf("%u%c%u%c%s", D, separator, M, separator, Y);
            break;
        case kDateNumericMonthYear:
            text.Sprintf("%u%c%s", M, separator, Y);
            break;
        case kDateMonthNameDayYear:
            text.Sprintf("%u %s, %s", D, N, Y);
            break;
        case kDateMonthNameYear:
            text.Sprintf("%s %s", N, Y);
            break;
        case kDateAbbrMonthNameDayYear:
            text.Sprintf("%u %s., %s", D, A, Y);
            break;
        case kDateAbbrMonthNameYear:
            text.Sprintf("%s. %s", A, Y);
            break;
        }
    } else {
        // English order: 1, 12, 21 to 34, 36 and above, and every id without a row of its own.
        switch (format) {
        case kDateNumeric:
            text.Sprintf("%u/%u/%s", M, D, Y);
            break;
        case kDateNumericMonthYear:
            text.Sprintf("%u/%s", M, Y);
            break;
        case kDateMonthNameDayYear:
            text.Sprintf("%s %u, %s", N, D, Y);
            break;
        case kDateMonthNameYear:
            text.Sprintf("%s %s", N, Y);
            break;
        case kDateAbbrMonthNameDayYear:
            text.Sprintf("%s. %u, %s", A, D, Y);
            break;
        case kDateAbbrMonthNameYear:
            text.Sprintf("%s. %s", A, Y);
            break;
        }
    }
    out.FromChar(text.Data(), text.Strlen());
    return true;
}

// ---- Separators and currency ---------------------------------------------------------------------

cJNLanguageUtility::sSeparators cJNLanguageUtility::Separators() const {
    switch (mLanguage) {
    case 1:
    case 2:
    case 12:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
        return {",", ".", true, true, false};
    case 3:
    case 4:
    case 6:
    case 9:
    case 13:
    case 14:
        return {".", ",", true, false, true};
    case 5:
    case 7:
    case 8:
    case 35:
        return {".", ",", true, true, true};
    case 10:
        return {nullptr, ",", true, true, false};
    case 11:
    case 16:
        return {nullptr, ",", true, false, true};
    case 34:
        return {",", ".", false, true, true};
    default: // 0, 21 to 33, 36 and above
        return {",", ".", false, false, true};
    }
}

bool cJNLanguageUtility::GetCurrencySymbol(cIKWString& out) const {
    out.FromChar("$");
    return true;
}

bool cJNLanguageUtility::DoesCurrencySymbolPrecedeAmount() const {
    return Separators().symbolFirst;
}

bool cJNLanguageUtility::IsSpaceBetweenCurrencySymbolAndAmount() const {
    return Separators().spaceBetween;
}

bool cJNLanguageUtility::GetThousandSeparator(cIKWString& out) const {
    const sSeparators s = Separators();
    if (s.thousands)
        out.FromChar(s.thousands);
    else
        out = mGroupingSpace;
    return s.own;
}

bool cJNLanguageUtility::GetDecimalSeparator(cIKWString& out) const {
    const sSeparators s = Separators();
    out.FromChar(s.decimal);
    return s.own;
}

// ---- Numbers and money ---------------------------------------------------------------------------

bool cJNLanguageUtility::MakeNumberString(int64 value, cIKWString& out) const {
    cJNString separator;
    GetThousandSeparator(separator);
    std::string text = GroupDigits(Digits(Magnitude(value)), separator.str());
    if (value < 0) {
        // Finnish writes the sign behind the number; every other language in front.
        if (mLanguage == 11)
            text += '-';
        else
            text.insert(0, 1, '-');
    }
    out.FromChar(text.data(), static_cast<uint32>(text.size()));
    return true;
}

void cJNLanguageUtility::ComposeMoney(bool negative, const std::string& digits, const std::string& symbol,
                                      std::string& out) const {
    const std::string& space = mGroupingSpace.str();
    if (negative) {
        if (mLanguage == 8 || mLanguage == 12) {
            out = symbol + space + "-" + digits;
            return;
        }
        if (mLanguage == 10) {
            out = symbol + "-" + digits;
            return;
        }
    }
    const std::string between = IsSpaceBetweenCurrencySymbolAndAmount() ? space : std::string();
    if (DoesCurrencySymbolPrecedeAmount())
        out = symbol + between + digits;
    else
        out = digits + between + symbol;
    if (negative)
        out.insert(0, 1, '-');
}

bool cJNLanguageUtility::MakeMoneyString(int64 amount, cIKWString& out, const cIKWString* symbol) const {
    cJNString separator, currency;
    GetThousandSeparator(separator);
    if (symbol)
        currency.Copy(*symbol);
    else
        GetCurrencySymbol(currency);
    std::string text;
    ComposeMoney(amount < 0, GroupDigits(Digits(Magnitude(amount)), separator.str()), currency.str(), text);
    out.FromChar(text.data(), static_cast<uint32>(text.size()));
    return true;
}

bool cJNLanguageUtility::MakeFormattedMoneyString(double value, cIKWString& out, const cIKWString& format,
                                                  const cIKWString* symbol) const {
    out.FromChar("");
    const std::string text(format.Data(), format.Strlen());

    // The conversion: the first '%' that does not begin "%%" (one of the last two characters is
    // taken even when another '%' follows).
    size_t start = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 2 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        start = i;
        break;
    }
    if (start == std::string::npos)
        return false;
    const size_t last = text.find_first_of("fegEGcCdiouxXnpsSlLIh", start + 1);
    if (last == std::string::npos || !std::strchr("fegEG", text[last]))
        return false;
    size_t end = start;
    if (!ReadFloatConversion(text, end, false) || end != last + 1)
        return false;
    std::string conversion = text.substr(start, end - start);
    const std::string prefix = CollapsePercents(text.substr(0, start));
    const std::string suffix = CollapsePercents(text.substr(end));
    // The sign is the money text's: a '+' or blank flag would print a second one in the number
    // (and keep its digits from being grouped).
    const size_t flagsEnd = conversion.find_first_not_of("-+ 0#", 1);
    conversion.erase(std::remove_if(conversion.begin() + 1, conversion.begin() + ptrdiff_t(flagsEnd),
                                    [](char c) { return c == '+' || c == ' '; }),
                     conversion.begin() + ptrdiff_t(flagsEnd));

    cJNString printed;
    printed.Sprintf(conversion.c_str(), std::fabs(value));
    std::string number = printed.str();

    // The language's decimal separator in place of the printed point.
    cJNString decimal;
    GetDecimalSeparator(decimal);
    const size_t point = number.find('.');
    if (point != std::string::npos && decimal.str() != ".")
        number.replace(point, 1, decimal.str());

    // Digit groups, counted back from the end of the integer digits; blanks of the field width
    // stay in front.
    cJNString separator;
    GetThousandSeparator(separator);
    if (!separator.empty()) {
        size_t p = 0;
        while (p < number.size() && (IsDigit(number[p]) || IsBlank(number[p])))
            ++p;
        for (size_t pos = p >= 3 ? p - 3 : 0; pos > 0 && !IsBlank(number[pos - 1]);
             pos = pos >= 3 ? pos - 3 : 0)
            number.insert(pos, separator.str());
    }

    cJNString currency;
    if (symbol)
        currency.Copy(*symbol);
    else
        GetCurrencySymbol(currency);
    std::string money;
    ComposeMoney(value < 0, number, currency.str(), money);
    const std::string result = prefix + money + suffix;
    out.FromChar(result.data(), static_cast<uint32>(result.size()));
    return true;
}

bool cJNLanguageUtility::MakeFormattedNumberString(double value, cIKWString& out,
                                                   const cIKWString& format) const {
    // The format is the caller's: it may read one double and nothing else.
    const std::string text(format.Data(), format.Strlen());
    uint32 conversions = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            i += 2;
        } else if (++conversions > 1 || !ReadFloatConversion(text, i, true)) {
            out.FromChar("");
            return false;
        }
    }
    cJNString printed;
    printed.Sprintf(text.c_str(), value);
    out.FromChar(printed.Data(), printed.Strlen());
    return true;
}

// ---- Case and comparison -------------------------------------------------------------------------

bool cJNLanguageUtility::ConvertToLowerCase(const cIKWString& in, cIKWString& out) const {
    return ConvertCase(in, out, JNStrlwrAImp);
}

bool cJNLanguageUtility::ConvertToUpperCase(const cIKWString& in, cIKWString& out) const {
    return ConvertCase(in, out, JNStruprAImp);
}

int32 cJNLanguageUtility::CompareStrings(const cIKWString& a, const cIKWString& b, bool caseSensitive) const {
    const std::string x = ToSystemCodePage(a);
    const std::string y = ToSystemCodePage(b);
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i <= n; ++i) {
        int cx = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
        int cy = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
        if (!caseSensitive) {
            if (cx >= 'A' && cx <= 'Z')
                cx += 'a' - 'A';
            if (cy >= 'A' && cy <= 'Z')
                cy += 'a' - 'A';
        }
        if (cx != cy)
            return cx - cy;
    }
    return 0;
}

// ---- Traits --------------------------------------------------------------------------------------

int32 cJNLanguageUtility::GetCharacterSetFromLanguage() const {
    for (int32 codePage : {1252, 1250, 874, 932, 936, 950, 949, 1251, 1253, 1254, 1255, 1256, 1257}) {
        if (DoesLanguageUseCharacterSet(codePage))
            return codePage;
    }
    return 1252;
}

bool cJNLanguageUtility::DoesLanguageUseCharacterSet(int32 codePage) const {
    const uint32 l = mLanguage;
    switch (codePage) {
    case 1252:
        return (l >= 1 && l <= 11) || l == 14 || (l >= 28 && l <= 31) || (l >= 35 && l <= 42);
    case 1250:
        return InList(l, {13, 16, 26, 28, 30, 32, 33});
    case 874:
        return l == 19;
    case 932:
        return l == 15;
    case 936:
        return l == 17;
    case 950:
        return l == 18;
    case 949:
        return l == 20;
    case 1251:
        return InList(l, {13, 23, 24});
    case 1253:
        return l == 27;
    case 1254:
        return l == 34;
    case 1255:
        return l == 12;
    case 1256:
        return l == 22;
    default:
        return false;
    }
}

uint32 cJNLanguageUtility::GetLanguageRoadDrivingSide() const {
    return (mLanguage == 2 || mLanguage == 15) ? 0 : 1;
}

uint32 cJNLanguageUtility::GetMeasurementSystem() const {
    return mCountry == kJNCountryUnitedStates ? 0 : 1;
}

bool cJNLanguageUtility::AreFirstAndLastNamesReversed() const {
    return InList(mLanguage, {15, 17, 18, 20});
}

bool cJNLanguageUtility::DoesLanguageUseInputMethodEditing() const {
    return InList(mLanguage, {15, 17, 18, 20});
}

bool cJNLanguageUtility::DoesLanguageUseMultiByteCharacters() const {
    const int32 codePage = GetCurrentFrameworkCodePage();
    if (codePage == kJNCodePageUTF8)
        return mLanguage != 1 && mLanguage != 2;
    if (codePage == kJNCodePageASCII || codePage == kJNCodePageUTF16)
        return false;
    return InList(mLanguage, {15, 17, 18, 19, 20});
}

// ---- Conversion of returned names ----------------------------------------------------------------

bool ConvertUTF8StringToDestinationFormat(cIKWString& text) {
    const int32 codePage = GetCurrentFrameworkCodePage();
    if (codePage == kJNCodePageUTF8 || codePage == kJNCodePageUTF16)
        return true;
    cJNString converted;
    if (!ConvertStringEncoding(text, converted, codePage))
        return false;
    text.FromChar(converted.Data(), converted.Strlen());
    return true;
}
