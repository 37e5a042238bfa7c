#include "props/strings/vx_string_detokenizer.h"

#include <algorithm>

#include "framework/core/qp_pointers.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "util/text/jn_string.h"

bool tCaseInsensitiveStringLess::operator()(const cJNString& a, const cJNString& b) const {
    uint32 common = std::min(a.Strlen(), b.Strlen());
    int order = JNStrnicmpAImp(a.ToChar(), b.ToChar(), common);
    if (order != 0)
        return order < 0;
    return a.Strlen() < b.Strlen();
}

bool cVXStringDetokenizer::QueryInterface(uint32 iid, void** out) {
    if (out == nullptr || (iid != kIVXStringDetokenizerIID && iid != kIKWUnknownIID))
        return false;
    *out = static_cast<cIVXStringDetokenizer*>(this);
    AddRef();
    return true;
}

uint32 cVXStringDetokenizer::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXStringDetokenizer::SetTokenReplacementValue(const cIKWString& token, const cIKWString& value) {
    mValues[cJNString(token)] = cJNString(value);
    return true;
}

bool cVXStringDetokenizer::SetTokenReplacementMethod(const cIKWString& token, tReplacementFunction function,
                                                     void* context) {
    mMethods[cJNString(token)] = tMethodDef{function, context};
    return true;
}

bool cVXStringDetokenizer::AddUnknownTokenReplacementMethod(tReplacementFunction function, void* context,
                                                            bool add) {
    auto entry = std::make_pair(function, context);
    auto it = std::find(mUnknownTokenHandlers.begin(), mUnknownTokenHandlers.end(), entry);
    if (add) {
        if (it == mUnknownTokenHandlers.end())
            mUnknownTokenHandlers.push_back(entry);
        return true;
    }
    if (it == mUnknownTokenHandlers.end())
        return false;
    mUnknownTokenHandlers.erase(it);
    return true;
}

bool cVXStringDetokenizer::Detokenize(const cKWPersistResourceKey& key, cIKWString& out) {
    if (QP::spRM == nullptr)
        return false;
    cIKWString* text = nullptr;
    if (!QP::spRM->GetResource(key, kIKWStringIID, reinterpret_cast<void**>(&text), 0, nullptr) ||
        text == nullptr)
        return false;
    cJNString copy(*text);
    text->Release();
    PerformDetokenize(copy, out);
    return true;
}

void cVXStringDetokenizer::MakeHTMLClean(cIKWString& text) {
    const char* data = text.Data();
    uint32 n = text.Strlen();
    std::string clean;
    clean.reserve(n);
    for (uint32 i = 0; i < n; ++i) {
        switch (data[i]) {
        case '&':
            clean += "&amp;";
            break;
        case '<':
            clean += "&lt;";
            break;
        case '>':
            clean += "&gt;";
            break;
        case '"':
            clean += "&quot;";
            break;
        default:
            clean += data[i];
            break;
        }
    }
    text.FromChar(clean.data(), static_cast<uint32>(clean.size()));
}

bool cVXStringDetokenizer::PerformDetokenize(const cIKWString& in, cIKWString& out) {
    std::string work(in.Data(), in.Strlen());
    if (work.find('#') == std::string::npos) {
        if (&out != &in)
            out.FromChar(work.data(), static_cast<uint32>(work.size()));
        return true;
    }
    // "##" is a literal "#": hold it as a zero byte while tokens are looked for. One pass from the
    // left, so that a text of many "##" costs no more than its length.
    size_t kept = 0;
    for (size_t i = 0; i < work.size(); ++i) {
        if (work[i] == '#' && i + 1 < work.size() && work[i + 1] == '#') {
            work[kept++] = '\0';
            ++i;
        } else {
            work[kept++] = work[i];
        }
    }
    work.resize(kept);

    std::string result;
    bool allResolved = true;
    size_t pos = 0;
    for (;;) {
        size_t open = work.find('#', pos);
        if (open == std::string::npos) {
            result.append(work, pos, std::string::npos);
            break;
        }
        size_t close = work.find('#', open + 1);
        if (close == std::string::npos) {
            result.append(work, pos, std::string::npos);
            break;
        }
        result.append(work, pos, open - pos);
        size_t first = open + 1, last = close;
        while (first < last && (work[first] == ' ' || work[first] == '\t'))
            ++first;
        while (last > first && (work[last - 1] == ' ' || work[last - 1] == '\t'))
            --last;
        cJNString name(work.substr(first, last - first));
        cJNString replacement;
        if (!ConvertToken(name, replacement))
            allResolved = false;
        if (mHTMLClean)
            MakeHTMLClean(replacement);
        result.append(replacement.Data(), replacement.Strlen());
        pos = close + 1;
    }
    std::replace(result.begin(), result.end(), '\0', '#');
    out.FromChar(result.data(), static_cast<uint32>(result.size()));
    return allResolved;
}

bool cVXStringDetokenizer::ConvertToken(const cJNString& name, cJNString& out) {
    auto value = mValues.find(name);
    if (value != mValues.end()) {
        out = value->second;
        return true;
    }
    auto method = mMethods.find(name);
    if (method != mMethods.end() && method->second.function != nullptr) {
        out.Resize(0);
        if (method->second.function(name, out, method->second.context))
            return true;
    }
    for (const auto& [function, context] : mUnknownTokenHandlers) {
        out.Resize(0);
        if (function != nullptr && function(name, out, context))
            return true;
    }
    out = name;
    return false;
}
