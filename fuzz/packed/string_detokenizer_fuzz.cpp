// Arbitrary bytes as a text with tokens and as a stored text string record: detokenizing expands
// what it knows and leaves the rest, a text without '#' comes back as it was (HTML clean mode aside),
// and loading a damaged string record either fails or gives a text, never reading past the record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "persist/ram_record.h"
#include "persist/resources/jn_string_resource_factory.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/strings/vx9_load_string.h"
#include "props/strings/vx_detokenizer_game_sources.h"
#include "props/strings/vx_string_detokenizer_default.h"
#include "util/text/jn_string.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool Echo(const cIKWString& token, cIKWString& out, void*) {
    out.FromChar("<");
    out.Append(token);
    out.Append(">", 1);
    return true;
}

bool Refuse(const cIKWString&, cIKWString&, void*) {
    return false;
}

// Answers a token with a text that holds tokens itself, which must not be expanded again.
bool Nested(const cIKWString&, cIKWString& out, void*) {
    out.FromChar("#City##Nested#");
    return true;
}

void InstallGameSources() {
    auto& sources = VXDetokenizerGameSources();
    sources.cityName = [](cIKWString& out) { return out.FromChar("Elmford"); };
    sources.mayorName = [](cIKWString& out) { return out.FromChar("Ann <b>&"); };
    sources.simulationYear = [](int64& year) { return (year = -2031), true; };
    sources.residentialPopulation = [](int64& people) { return (people = 9223372036854775807LL), true; };
    sources.activeRegionName = [](cIKWString&) { return false; };
}

void Detokenize(const std::string& text, uint8 options) {
    cJNAutoRefCount<cVXStringDetokenizerDefault> detok(new cVXStringDetokenizerDefault);
    detok->Init();
    detok->SetTokenReplacementValue(cJNString("T"), cJNString("value #T# with a token"));
    detok->SetTokenReplacementMethod(cJNString("Echo"), &Echo, nullptr);
    detok->SetTokenReplacementMethod(cJNString("Nested"), &Nested, nullptr);
    if (options & 1)
        detok->AddUnknownTokenReplacementMethod(&Refuse, nullptr, true);
    if (options & 2)
        detok->AddUnknownTokenReplacementMethod(&Echo, nullptr, true);
    detok->SetHTMLCleanMode((options & 4) != 0);
    const cJNString in(text.data(), static_cast<uint32>(text.size()));
    cJNString out;
    detok->Detokenize(in, out);
    if (text.find('#') == std::string::npos && !(options & 4))
        Require(std::string(out.Data(), out.Strlen()) == text);
}

void Load(const std::vector<uint8>& record, uint8 options) {
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    cJNAutoRefCount<cRamSegment> segment(new cRamSegment);
    segment->mRecords[{kVX9TextStringType, 0x100u + (options & 1u), 1}] = record;
    rm->RegisterDBSegment(*segment);
    rm->RegisterObjectFactory(kJNStringResourceFactoryClassID, kVX9TextStringType,
                              new cJNStringResourceFactory);
    QP::spRM = rm;
    cJNAutoRefCount<cVXStringDetokenizerDefault> detok(new cVXStringDetokenizerDefault);
    detok->Init();
    QP::spStringDetokenizer = detok;
    cJNString out("old");
    if (!VX9LoadString(out, 0x100, 1, nullptr))
        Require(out.Strlen() == 0);
    // A stored text holds at most as many characters as its record has bytes; expanded tokens are
    // short, so the result stays within a bound of the record's size.
    Require(out.Strlen() <= 64 + 32 * record.size());
    QP::spRM = nullptr;
    QP::spStringDetokenizer = nullptr;
    rm->UnregisterDBSegment(*segment);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const bool installed = (InstallGameSources(), true);
    (void)installed;
    const uint8 options = data[0];
    Detokenize(std::string(reinterpret_cast<const char*>(data + 1), size - 1), options);
    Load(std::vector<uint8>(data + 1, data + size), options >> 3);
    return 0;
}
