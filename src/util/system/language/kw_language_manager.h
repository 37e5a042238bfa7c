// The language manager interface: the system's languages and countries by id, their names and ISO
// codes, which languages are installed, which language and country are current, and the language
// utility that formats text for the current language.
//
// A language or country argument of 0 means the current one, except where noted.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_containers.h"

class cIKWString;
class cIKWLanguageUtility;
class cJNString;

inline constexpr uint32 kIKWLanguageManagerIID = 0x0054B7D5;

class cIKWLanguageManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // Installed languages. Ids outside 1 to 44 are not added (false).
    virtual bool AddAvailableLanguage(uint32 language) = 0;
    virtual bool RemoveAvailableLanguage(uint32 language) = 0;
    virtual uint32 GetCurrentLanguage() const = 0;
    // 0 means English. False, changing nothing, for an id outside 1 to 44 or one that is not
    // available.
    virtual bool SetCurrentLanguage(uint32 language) = 0;
    // True when the language is installed, or when no language was registered at all (0 is never
    // installed).
    virtual bool CanSwitchToLanguage(uint32 language) const = 0;
    virtual uint32 GetCurrentSystemLanguage() const = 0;
    virtual uint32 GetSystemLanguageFromLanguage(uint32 language) const = 0;
    virtual uint32 GetLanguageFromSystemLanguage(uint32 systemLanguage) const = 0;
    virtual bool GetLanguageRuntimeLibraryName(cIKWString& out, uint32 language) const = 0;
    // Moves `language` to the next higher id that can be switched to; false, unchanged, when none.
    virtual bool GetNextAvailableLanguage(uint32& language) const = 0;

    // Language names and codes; an id without a row gives the empty text and false.
    virtual bool GetLanguageDirectoryName(cIKWString& out, uint32 language) const = 0;
    virtual bool GetLanguageEnglishName(cIKWString& out, uint32 language) const = 0;
    // "Untranslated" and false when the language has no local name.
    virtual bool GetLanguageLocalName(cIKWString& out, uint32 language) const = 0;
    // Reverse lookups, case-insensitive; without a match `language` becomes 1 and the result is
    // false.
    virtual bool GetLanguageIDFromLanguageEnglishName(const cIKWString& name, uint32& language) const = 0;
    virtual bool GetLanguageIDFromLanguageLocalName(const cIKWString& name, uint32& language) const = 0;
    // The English names are tried first, then the local names.
    virtual bool GetLanguageIDFromEitherEnglishOrLocalName(cIKWString& name, uint32& language) const = 0;
    virtual bool GetLanguageEnglishNameFromLanguageID(cIKWString& out, uint32 language) const = 0;
    virtual bool GetLanguageLocalNameFromLanguageID(cIKWString& out, uint32 language) const = 0;
    // The base language whose resources serve `language`; every id without an alias, valid or not
    // (0 too), maps to itself.
    virtual uint32 GetLanguageIDAlias(uint32 language) const = 0;
    virtual bool GetISO639LanguageCodeFromLanguageID(cIKWString& out, uint32 language) const = 0;
    virtual bool GetISO639LanguageIDFromLanguageCode(const cIKWString& code, uint32& language) const = 0;

    // Countries. Reverse lookups store 54 (United States) when nothing matches.
    virtual bool GetISO3166CountryCodeFromCountryID(cIKWString& out, uint32 country) const = 0;
    virtual bool GetISO3166CountryIDFromCountryCode(const cIKWString& code, uint32& country) const = 0;
    virtual uint32 GetCurrentCountry() const = 0;
    // 0 means the United States. False, changing nothing, for an id outside 1 to 56.
    virtual bool SetCurrentCountry(uint32 country) = 0;
    virtual uint32 GetPrimaryLanguageForCountry(uint32 country) const = 0;
    virtual uint32 GetDefaultCountryForLanguage(uint32 language) const = 0;
    virtual uint32 GetCurrentSystemCountry() const = 0;
    virtual bool CanSwitchToCountry(int32 country) const = 0;
    // "UnitedStates" and false for an id without a row.
    virtual bool GetCountryEnglishName(cIKWString& out, uint32 country) const = 0;
    virtual bool GetCountryLocalName(cIKWString& out, uint32 country) const = 0;
    virtual bool GetCountryIDFromCountryEnglishName(const cIKWString& name, uint32& country) const = 0;
    virtual bool GetCountryIDFromCountryLocalName(const cIKWString& name, uint32& country) const = 0;

    // The manager's own utility when `language` is the current one, else null; no reference is
    // added.
    virtual cIKWLanguageUtility* GetLanguageUtility(uint32 language) = 0;
    // A new utility for `language`, holding one reference for the caller.
    virtual cIKWLanguageUtility* GetNewLanguageUtility(uint32 language) = 0;

    // Money: every locale uses the base currency.
    virtual float GetExchangeRateForLocale(uint32 language) const = 0;
    virtual void SetExchangeRateForLocale(float rate, uint32 language) = 0;
    virtual bool ConvertMoneyFromBaseToLocale(int32 amount, int32& out, uint32 language) const = 0;
    virtual bool ConvertMoneyFromBaseToLocale(int64 amount, int64& out, uint32 language) const = 0;
    virtual bool ConvertMoneyFromLocaleToLocale(int32 amount, uint32 fromLanguage, int32& out,
                                                uint32 toLanguage) const = 0;
    virtual bool ConvertMoneyFromLocaleToLocale(int64 amount, uint32 fromLanguage, int64& out,
                                                uint32 toLanguage) const = 0;

    // The English names of the languages that can be switched to, in id order.
    virtual void GetAllAvailableLanguagesIntoStringList(ilist<cJNString>& out) const = 0;
    // The installed languages in ascending order (empty when none was registered).
    virtual void GetAllAvailableLanguagesIntoIntList(ilist<uint32>& out) const = 0;

protected:
    ~cIKWLanguageManager() = default;
};
