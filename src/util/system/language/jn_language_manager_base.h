// Everything the language manager does except being an object: the installed languages, the
// current language and country, the table lookups and the utility of the current language. The
// framework's language manager service adds the object and service faces on top (the utility
// library does not depend on the framework).
#pragma once

#include <set>

#include "util/system/language/jn_language_utility.h"
#include "util/system/language/kw_language_manager.h"

class cJNLanguageManagerBase : public cIKWLanguageManager {
public:
    // English in the United States, with no language registered.
    cJNLanguageManagerBase();
    virtual ~cJNLanguageManagerBase();
    cJNLanguageManagerBase(const cJNLanguageManagerBase&) = delete;
    cJNLanguageManagerBase& operator=(const cJNLanguageManagerBase&) = delete;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    bool AddAvailableLanguage(uint32 language) override;
    bool RemoveAvailableLanguage(uint32 language) override;
    uint32 GetCurrentLanguage() const override { return mLanguage; }
    bool SetCurrentLanguage(uint32 language) override;
    bool CanSwitchToLanguage(uint32 language) const override;
    uint32 GetCurrentSystemLanguage() const override { return 1; }
    uint32 GetSystemLanguageFromLanguage(uint32) const override { return 0; }
    uint32 GetLanguageFromSystemLanguage(uint32) const override { return 1; }
    bool GetLanguageRuntimeLibraryName(cIKWString& out, uint32 language) const override;
    bool GetNextAvailableLanguage(uint32& language) const override;

    bool GetLanguageDirectoryName(cIKWString& out, uint32 language) const override;
    bool GetLanguageEnglishName(cIKWString& out, uint32 language) const override;
    bool GetLanguageLocalName(cIKWString& out, uint32 language) const override;
    bool GetLanguageIDFromLanguageEnglishName(const cIKWString& name, uint32& language) const override;
    bool GetLanguageIDFromLanguageLocalName(const cIKWString& name, uint32& language) const override;
    bool GetLanguageIDFromEitherEnglishOrLocalName(cIKWString& name, uint32& language) const override;
    bool GetLanguageEnglishNameFromLanguageID(cIKWString& out, uint32 language) const override;
    bool GetLanguageLocalNameFromLanguageID(cIKWString& out, uint32 language) const override;
    uint32 GetLanguageIDAlias(uint32 language) const override;
    bool GetISO639LanguageCodeFromLanguageID(cIKWString& out, uint32 language) const override;
    bool GetISO639LanguageIDFromLanguageCode(const cIKWString& code, uint32& language) const override;

    bool GetISO3166CountryCodeFromCountryID(cIKWString& out, uint32 country) const override;
    bool GetISO3166CountryIDFromCountryCode(const cIKWString& code, uint32& country) const override;
    uint32 GetCurrentCountry() const override { return mCountry; }
    bool SetCurrentCountry(uint32 country) override;
    uint32 GetPrimaryLanguageForCountry(uint32 country) const override;
    uint32 GetDefaultCountryForLanguage(uint32 language) const override;
    uint32 GetCurrentSystemCountry() const override { return 0xFFFFFFFFu; }
    bool CanSwitchToCountry(int32) const override { return true; }
    bool GetCountryEnglishName(cIKWString& out, uint32 country) const override;
    bool GetCountryLocalName(cIKWString& out, uint32 country) const override;
    bool GetCountryIDFromCountryEnglishName(const cIKWString& name, uint32& country) const override;
    bool GetCountryIDFromCountryLocalName(const cIKWString& name, uint32& country) const override;

    cIKWLanguageUtility* GetLanguageUtility(uint32 language) override;
    cIKWLanguageUtility* GetNewLanguageUtility(uint32 language) override;

    float GetExchangeRateForLocale(uint32) const override { return 1.0f; }
    void SetExchangeRateForLocale(float, uint32) override {}
    bool ConvertMoneyFromBaseToLocale(int32 amount, int32& out, uint32) const override;
    bool ConvertMoneyFromBaseToLocale(int64 amount, int64& out, uint32) const override;
    bool ConvertMoneyFromLocaleToLocale(int32 amount, uint32, int32& out, uint32) const override;
    bool ConvertMoneyFromLocaleToLocale(int64 amount, uint32, int64& out, uint32) const override;

    void GetAllAvailableLanguagesIntoStringList(ilist<cJNString>& out) const override;
    void GetAllAvailableLanguagesIntoIntList(ilist<uint32>& out) const override;

private:
    using tGetter = bool (cJNLanguageManagerBase::*)(cIKWString&, uint32) const;
    bool ReverseLookup(const cIKWString& name, uint32 count, uint32 fallback, tGetter getter,
                       uint32& result) const;
    uint32 ResolveLanguage(uint32 language) const { return language == 0 ? mLanguage : language; }
    uint32 ResolveCountry(uint32 country) const { return country == 0 ? mCountry : country; }

    std::set<uint32> mAvailable;
    uint32 mLanguage;
    uint32 mCountry;
    cJNLanguageUtility mUtility;
};
