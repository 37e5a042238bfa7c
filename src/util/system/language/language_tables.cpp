#include "util/system/language/language_tables.h"

namespace {

// Folder names are those of the shipped data, several of them cut to eight letters. The ISO 639
// column is kept as the data has always had it (also "uk" for UK English, "gr", "sp", "al" and
// "iw"), because the runtime library names are made from it.
constexpr sJNLanguageRecord kLanguages[kJNLanguageCount] = {
    {"English", "English", "en", "English", 1, 54},
    {"UK English", "English", "uk", "UKEnglsh", 1, 53},
    {"French", "Français", "fr", "French", 3, 17},
    {"German", "Deutsch", "de", "German", 4, 19},
    {"Italian", "Italiano", "it", "Italian", 5, 30},
    {"Spanish", "Español", "es", "Spanish", 6, 45},
    {"Dutch", "Nederlands", "nl", "Dutch", 7, 34},
    {"Danish", "Dansk", "da", "Danish", 8, 14},
    {"Swedish", "Svensk", "sv", "Swedish", 9, 46},
    {"Norwegian", "Untranslated", "no", "Norwgian", 10, 36},
    {"Finnish", "Suomi", "fi", "Finnish", 11, 16},
    {"Hebrew", "Untranslated", "iw", "Hebrew", 12, 29},
    {"Russian", "Untranslated", "ru", "Russian", 13, 41},
    {"Portuguese", "Portugues", "pt", "Portuges", 14, 39},
    {"Japanese", "Untranslated", "ja", "Japanese", 15, 31},
    {"Polish", "Untranslated", "pl", "Polish", 16, 38},
    {"Simplified Chinese", "Untranslated", "zh", "SChinese", 17, 10},
    {"Traditional Chinese", "Untranslated", "zh", "TChinese", 18, 22},
    {"Thai", "Untranslated", "th", "Thai", 19, 50},
    {"Korean", "Untranslated", "ko", "Korean", 20, 32},
    {"Hindi", nullptr, "hi", "Hindi", 21, 25},
    {"Arabic", nullptr, "ar", "Arabic", 22, 26},
    {"Bulgarian", nullptr, "bg", "Blgarian", 13, 7},
    {"Cyrillic", nullptr, "ru", "Cyrillic", 13, 41},
    // The folder keeps its old spelling; only the name shown to the player is corrected.
    {"Ukrainian", nullptr, "uk", "Ukranian", 13, 52},
    {"Czech", nullptr, "cs", "Czech", 26, 13},
    {"Greek", nullptr, "el", "Greek", 27, 20},
    {"Hungarian", nullptr, "hu", "Hngarian", 28, 23},
    {"Icelandic", nullptr, "is", "Icelandc", 29, 24},
    {"Romanian", nullptr, "ro", "Romanian", 30, 40},
    {"Latin", nullptr, "la", "Latin", 31, 30},
    {"Slovak", nullptr, "sk", "Slovak", 32, 43},
    {"Albanian", nullptr, "al", "Albanian", 33, 1},
    {"Turkish", nullptr, "tr", "Turkish", 34, 51},
    {"Brazilian Portuguese", "Portugues", "pt", "Portgese", 35, 6},
    {"Swiss French", nullptr, "fr", "SFrench", 3, 47},
    {"Canadian French", nullptr, "fr", "CFrench", 3, 8},
    {"Belgian French", nullptr, "fr", "BFrench", 3, 5},
    {"Swiss German", nullptr, "gr", "SGerman", 4, 47},
    {"Swiss Italian", nullptr, "it", "SItalian", 5, 47},
    {"Belgian Dutch", nullptr, "nl", "BDutch", 7, 5},
    {"Mexican Spanish", nullptr, "sp", "MSpanish", 6, 33},
    {"Tagalog", nullptr, "tl", "Tagalog", 43, 37},
    {"Vietnamese", nullptr, "vi", "Vietnmse", 44, 55},
};

constexpr sJNCountryRecord kCountries[kJNCountryCount] = {
    {"Albania", "al", 0},         {"Argentina", "ar", 6},      {"Australia", "au", 2},
    {"Austria", "at", 4},         {"Belgium", "be", 38},       {"Brazil", "br", 35},
    {"Bulgaria", "bg", 23},       {"Canada", "ca", 1},         {"Chile", "cl", 6},
    {"China", "cn", 17},          {"Colombia", "co", 6},       {"Cuba", "cu", 6},
    {"Czech Republic", "cz", 26}, {"Denmark", "dk", 8},        {"Egypt", "eg", 1},
    {"Finland", "fi", 11},        {"France", "fr", 0},         {"Georgia", "ge", 13},
    {"Germany", "de", 4},         {"Greece", "gr", 27},        {"Holy See", nullptr, 0},
    {"Hong Kong", "hk", 18},      {"Hungary", "hu", 28},       {"Iceland", "is", 29},
    {"India", "in", 1},           {"Iran", "ir", 22},          {"Iraq", "iq", 22},
    {"Ireland", "ie", 2},         {"Israel", "il", 12},        {"Italy", "it", 5},
    {"Japan", "jp", 15},          {"Korea", "kr", 20},         {"Mexico", "mx", 42},
    {"Netherlands", "nl", 7},     {"New Zealand", "nz", 2},    {"Norway", "no", 10},
    {"Philippines", "ph", 43},    {"Poland", "pl", 16},        {"Portugal", "pt", 14},
    {"Romania", "ro", 30},        {"Russia", "ru", 13},        {"Singapore", "sg", 17},
    {"Slovakia", "sk", 32},       {"Slovenia", "si", 1},       {"Spain", "es", 6},
    {"Sweden", "se", 9},          {"Switzerland", "ch", 2},    {"Syria", "sy", 1},
    {"Taiwan", "tw", 18},         {"Thailand", "th", 19},      {"Turkey", "tr", 0},
    {"Ukraine", "ua", 25},        {"United Kingdom", "gb", 2}, {"United States", "us", 1},
    {"Vietnam", "vn", 44},        {"Yugoslavia", "yu", 32},
};

} // namespace

const sJNLanguageRecord* JNGetLanguageRecord(uint32 language) {
    if (language < 1 || language > kJNLanguageCount)
        return nullptr;
    return &kLanguages[language - 1];
}

const sJNCountryRecord* JNGetCountryRecord(uint32 country) {
    if (country < 1 || country > kJNCountryCount)
        return nullptr;
    return &kCountries[country - 1];
}

uint32 JNGetLanguageIDAlias(uint32 language) {
    const sJNLanguageRecord* record = JNGetLanguageRecord(language);
    return record ? record->alias : language;
}
