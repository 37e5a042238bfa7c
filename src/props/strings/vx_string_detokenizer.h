// Replaces the tokens of texts shown to the player: a name between two "#" (#City#) becomes a
// value or the result of a function registered under that name; tokens that neither knows go to
// the fall-back handlers, and a token nothing resolves is replaced by its own name. "##" stands
// for one "#". Names compare without regard to case.
//
// In HTML clean mode every replacement is escaped for HTML ("&", "<", ">" and the double quote),
// so that names the player typed (city, mayor) cannot inject markup into HTML views; the text
// around the tokens is left alone.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

class cKWPersistResourceKey;

inline constexpr uint32 kIVXStringDetokenizerIID = 0x8A2C3240;
// The class a code plug-in may register to replace the application's default detokenizer.
inline constexpr uint32 kVXStringDetokenizerCLSID = 0xAA2C8C2A;

class cIVXStringDetokenizer : public cIKWUnknown {
public:
    // Writes the replacement of `token` into `out`; false when it has none.
    using tReplacementFunction = bool (*)(const cIKWString& token, cIKWString& out, void* context);

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SetTokenReplacementValue(const cIKWString& token, const cIKWString& value) = 0;
    virtual bool SetTokenReplacementMethod(const cIKWString& token, tReplacementFunction function,
                                           void* context) = 0;
    // Adds (add true) or removes the handler for tokens that no value or method resolves.
    virtual bool AddUnknownTokenReplacementMethod(tReplacementFunction function, void* context, bool add) = 0;
    // True when every token was resolved. `in` and `out` may be the same string.
    virtual bool Detokenize(const cIKWString& in, cIKWString& out) = 0;
    // The text string resource of that key, detokenized; false when the resource is missing.
    virtual bool Detokenize(const cKWPersistResourceKey& key, cIKWString& out) = 0;
    virtual void SetHTMLCleanMode(bool clean) = 0;
    virtual bool GetHTMLCleanMode() const = 0;

protected:
    ~cIVXStringDetokenizer() = default;
};

// Shorter names sort first when one name begins with the other; otherwise the first difference
// without regard to case decides.
struct tCaseInsensitiveStringLess {
    bool operator()(const cJNString& a, const cJNString& b) const;
};

class cVXStringDetokenizer : public cIVXStringDetokenizer {
public:
    cVXStringDetokenizer() = default;
    cVXStringDetokenizer(const cVXStringDetokenizer&) = delete;
    cVXStringDetokenizer& operator=(const cVXStringDetokenizer&) = delete;
    virtual ~cVXStringDetokenizer() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool SetTokenReplacementValue(const cIKWString& token, const cIKWString& value) override;
    bool SetTokenReplacementMethod(const cIKWString& token, tReplacementFunction function,
                                   void* context) override;
    bool AddUnknownTokenReplacementMethod(tReplacementFunction function, void* context, bool add) override;
    bool Detokenize(const cIKWString& in, cIKWString& out) override { return PerformDetokenize(in, out); }
    bool Detokenize(const cKWPersistResourceKey& key, cIKWString& out) override;
    void SetHTMLCleanMode(bool clean) override { mHTMLClean = clean; }
    bool GetHTMLCleanMode() const override { return mHTMLClean; }

    static void MakeHTMLClean(cIKWString& text);

protected:
    virtual bool PerformDetokenize(const cIKWString& in, cIKWString& out);
    // The replacement of one token name (already trimmed); true when resolved.
    virtual bool ConvertToken(const cJNString& name, cJNString& out);

private:
    struct tMethodDef {
        tReplacementFunction function = nullptr;
        void* context = nullptr;
    };

    uint32 mRefCount = 0;
    std::map<cJNString, cJNString, tCaseInsensitiveStringLess> mValues;
    std::map<cJNString, tMethodDef, tCaseInsensitiveStringLess> mMethods;
    std::vector<std::pair<tReplacementFunction, void*>> mUnknownTokenHandlers; // in the order added
    bool mHTMLClean = false;
};
