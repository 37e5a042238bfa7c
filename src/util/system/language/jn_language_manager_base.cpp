#include "util/system/language/jn_language_manager_base.h"

#include "util/system/language/language_tables.h"

namespace {

// Sets `out` to `text` (null: empty), converted for the caller; true when not empty.
bool SetText(const char* text, cIKWString& out) {
    out.FromChar(text ? text : "");
    ConvertUTF8StringToDestinationFormat(out);
    return text && *text;
}

// Names shown in a corrected spelling, under the spelling they had before. A name given in the old
// form (a language switch such as -l:Ukranian, a name a caller kept) still finds its row; the names
// given out are the corrected ones.
struct tFormerName {
    const char* name;
    uint32 id;
};
constexpr tFormerName kFormerLanguageEnglishNames[] = {{"Ukranian", 25}};
constexpr tFormerName kFormerLanguageLocalNames[] = {{"FranÇais", 3}};
constexpr tFormerName kFormerCountryEnglishNames[] = {{"Hungray", 23}};

// A name in a former spelling, compared as the reverse lookups compare (without regard to case);
// `result` is left as the failed lookup set it when none matches.
template <size_t N>
bool FormerNameLookup(const cJNLanguageUtility& utility, const cIKWString& name,
                      const tFormerName (&names)[N], uint32& result) {
    cJNString candidate;
    for (const tFormerName& former : names) {
        SetText(former.name, candidate);
        if (utility.CompareStrings(name, candidate, false) == 0) {
            result = former.id;
            return true;
        }
    }
    return false;
}

} // namespace

cJNLanguageManagerBase::cJNLanguageManagerBase()
    : mLanguage(kJNLanguageEnglish), mCountry(kJNCountryUnitedStates) {
    // The manager's own reference: a caller that takes and gives back a reference on the utility
    // of the current language brings its count back to this one, never to the last release that
    // would destroy it (it is part of the manager, not an object of its own).
    mUtility.AddRef();
    mUtility.Init();
    mUtility.SetLanguage(mLanguage);
    mUtility.SetCountry(mCountry);
}

cJNLanguageManagerBase::~cJNLanguageManagerBase() {
    mUtility.Shutdown();
}

// ---- Installed and current language --------------------------------------------------------------

bool cJNLanguageManagerBase::AddAvailableLanguage(uint32 language) {
    if (!JNGetLanguageRecord(language))
        return false;
    mAvailable.insert(language);
    return true;
}

bool cJNLanguageManagerBase::RemoveAvailableLanguage(uint32 language) {
    return mAvailable.erase(language) > 0;
}

bool cJNLanguageManagerBase::CanSwitchToLanguage(uint32 language) const {
    return mAvailable.empty() || mAvailable.count(language) > 0;
}

bool cJNLanguageManagerBase::SetCurrentLanguage(uint32 language) {
    if (language == 0)
        language = kJNLanguageEnglish;
    if (language == mLanguage)
        return true;
    // An id without a row would leave the manager in a language nothing can format.
    if (!JNGetLanguageRecord(language) || !CanSwitchToLanguage(language))
        return false;
    mLanguage = language;
    mUtility.SetLanguage(language);
    // The C library's locale stays as it is: every text is formatted from the tables.
    return true;
}

bool cJNLanguageManagerBase::GetNextAvailableLanguage(uint32& language) const {
    for (uint32 next = language + 1; next > language && next <= kJNLanguageCount; ++next) {
        if (CanSwitchToLanguage(next)) {
            language = next;
            return true;
        }
    }
    return false;
}

bool cJNLanguageManagerBase::GetLanguageRuntimeLibraryName(cIKWString& out, uint32 language) const {
    return GetISO639LanguageCodeFromLanguageID(out, language);
}

// ---- Language names and codes --------------------------------------------------------------------

bool cJNLanguageManagerBase::GetLanguageDirectoryName(cIKWString& out, uint32 language) const {
    const sJNLanguageRecord* record = JNGetLanguageRecord(ResolveLanguage(language));
    return SetText(record ? record->directoryName : nullptr, out);
}

bool cJNLanguageManagerBase::GetLanguageEnglishName(cIKWString& out, uint32 language) const {
    const sJNLanguageRecord* record = JNGetLanguageRecord(ResolveLanguage(language));
    return SetText(record ? record->englishName : nullptr, out);
}

bool cJNLanguageManagerBase::GetLanguageLocalName(cIKWString& out, uint32 language) const {
    const sJNLanguageRecord* record = JNGetLanguageRecord(ResolveLanguage(language));
    if (record && record->localName)
        return SetText(record->localName, out);
    SetText("Untranslated", out);
    return false;
}

bool cJNLanguageManagerBase::GetLanguageEnglishNameFromLanguageID(cIKWString& out, uint32 language) const {
    return GetLanguageEnglishName(out, language);
}

bool cJNLanguageManagerBase::GetLanguageLocalNameFromLanguageID(cIKWString& out, uint32 language) const {
    return GetLanguageLocalName(out, language);
}

bool cJNLanguageManagerBase::GetISO639LanguageCodeFromLanguageID(cIKWString& out, uint32 language) const {
    const sJNLanguageRecord* record = JNGetLanguageRecord(ResolveLanguage(language));
    return SetText(record ? record->iso639Code : nullptr, out);
}

uint32 cJNLanguageManagerBase::GetLanguageIDAlias(uint32 language) const {
    return JNGetLanguageIDAlias(language);
}

// Reverse lookups: the first id, in id order, whose text compares equal without regard to case.
bool cJNLanguageManagerBase::ReverseLookup(const cIKWString& name, uint32 count, uint32 fallback,
                                           tGetter getter, uint32& result) const {
    cJNString candidate;
    for (uint32 id = 1; id <= count; ++id) {
        if ((this->*getter)(candidate, id) && mUtility.CompareStrings(name, candidate, false) == 0) {
            result = id;
            return true;
        }
    }
    result = fallback;
    return false;
}

bool cJNLanguageManagerBase::GetLanguageIDFromLanguageEnglishName(const cIKWString& name,
                                                                  uint32& language) const {
    return ReverseLookup(name, kJNLanguageCount, kJNLanguageEnglish,
                         &cJNLanguageManagerBase::GetLanguageEnglishName, language) ||
           FormerNameLookup(mUtility, name, kFormerLanguageEnglishNames, language);
}

bool cJNLanguageManagerBase::GetLanguageIDFromLanguageLocalName(const cIKWString& name,
                                                                uint32& language) const {
    return ReverseLookup(name, kJNLanguageCount, kJNLanguageEnglish,
                         &cJNLanguageManagerBase::GetLanguageLocalName, language) ||
           FormerNameLookup(mUtility, name, kFormerLanguageLocalNames, language);
}

bool cJNLanguageManagerBase::GetISO639LanguageIDFromLanguageCode(const cIKWString& code,
                                                                 uint32& language) const {
    return ReverseLookup(code, kJNLanguageCount, kJNLanguageEnglish,
                         &cJNLanguageManagerBase::GetISO639LanguageCodeFromLanguageID, language);
}

bool cJNLanguageManagerBase::GetISO3166CountryIDFromCountryCode(const cIKWString& code,
                                                                uint32& country) const {
    return ReverseLookup(code, kJNCountryCount, kJNCountryUnitedStates,
                         &cJNLanguageManagerBase::GetISO3166CountryCodeFromCountryID, country);
}

bool cJNLanguageManagerBase::GetCountryIDFromCountryEnglishName(const cIKWString& name,
                                                                uint32& country) const {
    return ReverseLookup(name, kJNCountryCount, kJNCountryUnitedStates,
                         &cJNLanguageManagerBase::GetCountryEnglishName, country) ||
           FormerNameLookup(mUtility, name, kFormerCountryEnglishNames, country);
}

// Countries have no local names of their own: the English names stand for them.
bool cJNLanguageManagerBase::GetCountryIDFromCountryLocalName(const cIKWString& name, uint32& country) const {
    return GetCountryIDFromCountryEnglishName(name, country);
}

bool cJNLanguageManagerBase::GetLanguageIDFromEitherEnglishOrLocalName(cIKWString& name,
                                                                       uint32& language) const {
    return GetLanguageIDFromLanguageEnglishName(name, language) ||
           GetLanguageIDFromLanguageLocalName(name, language);
}

// ---- Countries -----------------------------------------------------------------------------------

bool cJNLanguageManagerBase::GetISO3166CountryCodeFromCountryID(cIKWString& out, uint32 country) const {
    const sJNCountryRecord* record = JNGetCountryRecord(ResolveCountry(country));
    return SetText(record ? record->iso3166Code : nullptr, out);
}

bool cJNLanguageManagerBase::SetCurrentCountry(uint32 country) {
    if (country == 0)
        country = kJNCountryUnitedStates;
    if (!JNGetCountryRecord(country))
        return false;
    mCountry = country;
    mUtility.SetCountry(country);
    return true;
}

uint32 cJNLanguageManagerBase::GetPrimaryLanguageForCountry(uint32 country) const {
    const sJNCountryRecord* record = JNGetCountryRecord(ResolveCountry(country));
    return record ? record->primaryLanguage : 0;
}

uint32 cJNLanguageManagerBase::GetDefaultCountryForLanguage(uint32 language) const {
    const sJNLanguageRecord* record = JNGetLanguageRecord(ResolveLanguage(language));
    return record ? record->defaultCountry : kJNCountryUnitedStates;
}

bool cJNLanguageManagerBase::GetCountryEnglishName(cIKWString& out, uint32 country) const {
    const sJNCountryRecord* record = JNGetCountryRecord(ResolveCountry(country));
    if (!record) {
        SetText("UnitedStates", out);
        return false;
    }
    return SetText(record->englishName, out);
}

bool cJNLanguageManagerBase::GetCountryLocalName(cIKWString& out, uint32 country) const {
    return GetCountryEnglishName(out, country);
}

// ---- Utilities -----------------------------------------------------------------------------------

cIKWLanguageUtility* cJNLanguageManagerBase::GetLanguageUtility(uint32 language) {
    return ResolveLanguage(language) == mLanguage ? &mUtility : nullptr;
}

cIKWLanguageUtility* cJNLanguageManagerBase::GetNewLanguageUtility(uint32 language) {
    auto* utility = new cJNLanguageUtility;
    utility->SetLanguage(ResolveLanguage(language));
    utility->AddRef();
    return utility;
}

// ---- Money ---------------------------------------------------------------------------------------

bool cJNLanguageManagerBase::ConvertMoneyFromBaseToLocale(int32 amount, int32& out, uint32) const {
    out = amount;
    return true;
}

bool cJNLanguageManagerBase::ConvertMoneyFromBaseToLocale(int64 amount, int64& out, uint32) const {
    out = amount;
    return true;
}

bool cJNLanguageManagerBase::ConvertMoneyFromLocaleToLocale(int32 amount, uint32, int32& out, uint32) const {
    out = amount;
    return true;
}

bool cJNLanguageManagerBase::ConvertMoneyFromLocaleToLocale(int64 amount, uint32, int64& out, uint32) const {
    out = amount;
    return true;
}

// ---- Lists ---------------------------------------------------------------------------------------

void cJNLanguageManagerBase::GetAllAvailableLanguagesIntoStringList(ilist<cJNString>& out) const {
    out.clear();
    for (uint32 id = 1; id <= kJNLanguageCount; ++id) {
        if (CanSwitchToLanguage(id)) {
            cJNString name;
            GetLanguageEnglishName(name, id);
            out.push_back(name);
        }
    }
}

void cJNLanguageManagerBase::GetAllAvailableLanguagesIntoIntList(ilist<uint32>& out) const {
    out.clear();
    out.assign(mAvailable.begin(), mAvailable.end());
}
