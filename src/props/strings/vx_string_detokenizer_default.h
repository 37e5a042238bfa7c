// The application's detokenizer: a string detokenizer that also knows the game tokens #City#,
// #Mayor#, #Year#, #Population# and #Region#, read when a text is detokenized. Numbers are written
// with the current language's digit grouping.
#pragma once

#include "props/strings/vx_string_detokenizer.h"

class cVXStringDetokenizerDefault : public cVXStringDetokenizer {
public:
    cVXStringDetokenizerDefault();

    // Registers the five game tokens as methods.
    bool Init() override;

    static bool DefaultReplacementFunctionStatic(const cIKWString& token, cIKWString& out, void* context);

private:
    bool DefaultReplacement(const cIKWString& token, cIKWString& out);

    cJNString mCityToken{"City"};
    cJNString mMayorToken{"Mayor"};
    cJNString mYearToken{"Year"};
    cJNString mPopulationToken{"Population"};
    cJNString mRegionToken{"Region"};
};
