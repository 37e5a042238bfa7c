#include "props/strings/vx_string_detokenizer_default.h"

#include "framework/core/jn_service_accessors.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "util/system/language/jn_language_utility.h"
#include "util/system/language/kw_language_manager.h"

tVXDetokenizerGameSources& VXDetokenizerGameSources() {
    static tVXDetokenizerGameSources sources;
    return sources;
}

namespace {

// The number with the current language's grouping, or plain decimal without a language manager.
void NumberText(int64 value, cIKWString& out) {
    if (cIKWLanguageManager* lm = JN::LM()) {
        cIKWLanguageUtility* utility = lm->GetLanguageUtility(lm->GetCurrentLanguage());
        if (utility != nullptr && utility->MakeNumberString(value, out))
            return;
    }
    out.Sprintf("%lld", static_cast<long long>(value));
}

} // namespace

cVXStringDetokenizerDefault::cVXStringDetokenizerDefault() = default;

bool cVXStringDetokenizerDefault::Init() {
    for (const cJNString* name : {&mCityToken, &mMayorToken, &mYearToken, &mPopulationToken, &mRegionToken})
        SetTokenReplacementMethod(*name, &DefaultReplacementFunctionStatic, this);
    return true;
}

bool cVXStringDetokenizerDefault::DefaultReplacementFunctionStatic(const cIKWString& token, cIKWString& out,
                                                                   void* context) {
    return static_cast<cVXStringDetokenizerDefault*>(context)->DefaultReplacement(token, out);
}

bool cVXStringDetokenizerDefault::DefaultReplacement(const cIKWString& token, cIKWString& out) {
    const tVXDetokenizerGameSources& sources = VXDetokenizerGameSources();
    if (token.IsEqual(mCityToken, false))
        return sources.cityName != nullptr && sources.cityName(out);
    if (token.IsEqual(mMayorToken, false))
        return sources.mayorName != nullptr && sources.mayorName(out);
    if (token.IsEqual(mRegionToken, false))
        return sources.activeRegionName != nullptr && sources.activeRegionName(out);
    int64 number = 0;
    if (token.IsEqual(mYearToken, false)) {
        if (sources.simulationYear == nullptr || !sources.simulationYear(number))
            return false;
    } else if (token.IsEqual(mPopulationToken, false)) {
        if (sources.residentialPopulation == nullptr || !sources.residentialPopulation(number))
            return false;
    } else {
        return false;
    }
    NumberText(number, out);
    return true;
}
