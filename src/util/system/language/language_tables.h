// The system's languages and countries, known by small integer ids.
//
// Language ids run from 1 to 44 and country ids from 1 to 56 (countries in the alphabetical order
// of their English names). 0 is never a row: callers that let 0 stand for "the current one"
// resolve it before asking here. Every text is UTF-8.
#pragma once

#include "ground/types.h"

inline constexpr uint32 kJNLanguageCount = 44; // valid language ids: 1 .. kJNLanguageCount
inline constexpr uint32 kJNCountryCount = 56;  // valid country ids: 1 .. kJNCountryCount
inline constexpr uint32 kJNLanguageEnglish = 1;
inline constexpr uint32 kJNCountryUnitedStates = 54;

struct sJNLanguageRecord {
    const char* englishName;
    const char* localName;     // null when the language has none
    const char* iso639Code;    // also the language's runtime library name
    const char* directoryName; // the language's folder in the data directory
    uint32 alias;              // the base language whose resources serve this one
    uint32 defaultCountry;
};

struct sJNCountryRecord {
    const char* englishName;
    const char* iso3166Code; // lower case; null when the country has none
    uint32 primaryLanguage;  // 0: none
};

// The row of a language or country id; null for an id outside the table.
const sJNLanguageRecord* JNGetLanguageRecord(uint32 language);
const sJNCountryRecord* JNGetCountryRecord(uint32 country);

// The base language whose resources serve `language`; an id without a row maps to itself.
uint32 JNGetLanguageIDAlias(uint32 language);
