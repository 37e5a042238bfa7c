// A text that remembers the resource key it was loaded from, so that it can be loaded again (for
// example after the language changed). Loading looks the key up in the current language and then
// language-neutral, as VX9LoadString does, but under the key's own type.
#pragma once

#include "persist/interfaces/kw_persist_resource_key.h"
#include "util/text/jn_string.h"

class cIVXStringDetokenizer;

class cQPString : public cJNString {
public:
    cQPString() = default;
    // Stores the key, whatever its type, and loads it.
    cQPString(const cKWPersistResourceKey& key, bool convertTokens);
    // Stores (0x2026960B, group, instance) and loads it.
    cQPString(uint32 group, uint32 instance, bool convertTokens);
    cQPString(const cQPString& other) = default;
    ~cQPString() override = default;

    cQPString& operator=(const cQPString& other);
    // The text only; the key stays.
    cIKWString& operator=(const cIKWString& other) override;

    void GetKey(cKWPersistResourceKey& key) const { key = mKey; }
    // Does not reload.
    void SetKey(const cKWPersistResourceKey& key) { mKey = key; }

    // (Re)loads the text from the key; false, with the text emptied, when there is no resource
    // manager or no copy. Unresolved tokens keep their names in the text.
    bool Load(bool convertTokens, bool htmlClean);
    // Expands the tokens of the text in place with `detok` (else the application's), in the given
    // HTML mode; true when every token was resolved, false also when there is no detokenizer.
    bool ConvertTokens(cIVXStringDetokenizer* detok, bool htmlClean);

private:
    cKWPersistResourceKey mKey;
};
