#include "ui/script/terp/kw_script_terp.h"

#include <new>

#include <memory>
#include <string>

#include "framework/core/jn_sys_serv_ptr.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/records/kw_persist_db_record.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "ui/script/terp/kw_script_vocab.h"
#include "ui/script/terp/script_refs.h"
#include "util/data/jn_variant.h"
#include "util/io/jn_file.h"

using nKWScriptRefs::Drop;
using nKWScriptRefs::Hold;

namespace {

inline bool StartsWithDigit(std::string_view word) {
    return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

// Null when the text finds no memory: a value read as empty would build other windows than the
// script says, and the run fails instead.
cIKWVariant* NewTextVariant(std::string_view text) {
    auto* value = new cJNVariant(text.data(), uint32(text.size()), tagJNVariant::JNChar);
    value->AddRef();
    if (!text.empty() && value->RefJNChar() == nullptr) {
        value->Release();
        return nullptr;
    }
    return value;
}

} // namespace

cKWScriptTerp::cKWScriptTerp() {
    auto* base = new cKWScriptVocab;
    base->AddRef();
    mVocabs.push_back({base, base});
    mParams.reserve(8);
}

cKWScriptTerp::~cKWScriptTerp() {
    Drop(mpValue);
    ClearParams();
    SetScriptTarget(nullptr);
    Drop(mpContext);
    while (!mVocabs.empty()) {
        mVocabs.back().vocab->Release();
        mVocabs.pop_back();
    }
}

bool cKWScriptTerp::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWScriptTerpIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWScriptTerp*>(this);
    AddRef();
    return true;
}

uint32 cKWScriptTerp::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWScriptTerp::SetScriptTarget(cIKWScriptTarget* target) {
    Drop(mpInterpreting);
    Drop(mpCompiling);
    Drop(mpTarget);
    if (target != nullptr) {
        target->AddRef();
        mpTarget = target;
        void* out = nullptr;
        if (target->QueryInterface(kIKWScriptInterpretingTargetIID, &out))
            mpInterpreting = static_cast<cIKWScriptInterpretingTarget*>(out);
        out = nullptr;
        if (target->QueryInterface(kIKWScriptCompilingTargetIID, &out))
            mpCompiling = static_cast<cIKWScriptCompilingTarget*>(out);
    }
    return true;
}

bool cKWScriptTerp::SetContext(cIKWVariant* context) {
    Hold(context);
    Drop(mpContext);
    mpContext = context;
    return true;
}

bool cKWScriptTerp::ExecuteScriptString(const cIKWString& text) {
    return ExecuteScript(text.Data(), text.Strlen());
}

bool cKWScriptTerp::ExecuteScriptFile(const cIKWString& path) {
    if (mState != kIdle)
        return false;
    cJNFile file(path);
    if (!file.Open(cIKWFile::kAccessRead, cIKWFile::kOpenExisting, cIKWFile::kShareRead))
        return false;
    const uint32 length = file.Length();
    if (length == 0 || length == 0xFFFFFFFFu || length > kMaxScriptBytes)
        return false;
    std::string buffer(length, '\0');
    uint32 count = length;
    if (!file.ReadWithCount(buffer.data(), count))
        return false;
    buffer.resize(count);
    file.Close();
    return ExecuteScript(buffer.data(), buffer.size());
}

bool cKWScriptTerp::ExecuteScriptResource(const cKWPersistResourceKey& key) {
    if (mState != kIdle)
        return false;
    nJNSysServ::tPersistResourceManager manager;
    if (manager.get() == nullptr)
        return false;
    cIKWPersistDBRecord* record = nullptr;
    if (!manager->OpenDBRecord(key, &record, false) || record == nullptr)
        return false;
    std::string buffer;
    bool read = false;
    void* out = nullptr;
    if (record->QueryInterface(kIKWPersistDBSerialRecordIID, &out)) {
        auto* serial = static_cast<cIKWPersistDBSerialRecord*>(out);
        const uint32 size = record->GetSize();
        if (size <= kMaxScriptBytes) {
            buffer.resize(size);
            read = size == 0 || serial->GetFieldVoid(buffer.data(), size);
        }
        serial->Release();
    }
    manager->CloseDBRecord(key, &record);
    if (!read)
        return false;
    return ExecuteScript(buffer.data(), buffer.size());
}

bool cKWScriptTerp::AddToken(const cIKWString& word, cIKWVariant* value) {
    return mVocabs.back().vocab->AddTranslation(word, value);
}

bool cKWScriptTerp::AddToken(const cIKWString& word, uint32 number) {
    return mVocabs.back().vocab->AddTranslation(word, number);
}

bool cKWScriptTerp::RemoveToken(const cIKWString& word) {
    return mVocabs.back().vocab->RemoveTranslation(word);
}

bool cKWScriptTerp::RemoveAllTokens() {
    return mVocabs.back().vocab->Clear();
}

bool cKWScriptTerp::PushVocabulary(cIKWScriptVocab* vocabulary) {
    if (vocabulary == nullptr)
        return false;
    vocabulary->AddRef();
    mVocabs.push_back({vocabulary, dynamic_cast<cKWScriptVocab*>(vocabulary)});
    return true;
}

bool cKWScriptTerp::PopVocabulary() {
    if (mVocabs.size() <= 1)
        return false;
    cIKWScriptVocab* top = mVocabs.back().vocab;
    mVocabs.pop_back();
    top->Release();
    return true;
}

bool cKWScriptTerp::ExecuteScript(const char* text, size_t length) {
    if (mState != kIdle)
        return false;
    if (text == nullptr)
        length = 0;
    if (length > kMaxScriptBytes)
        return false;
    // The target and its faces stay the same for the whole run, whatever a callback does.
    cIKWScriptTarget* target = mpTarget;
    cIKWScriptInterpretingTarget* interpreting = mpInterpreting;
    cIKWScriptCompilingTarget* compiling = mpCompiling;
    Hold(target);
    Hold(interpreting);
    Hold(compiling);

    cKWScriptLexer lexer(text, length);
    mState = kText;
    mTagOpen = false;
    // A step that runs out of memory (the target making a control, a word's value) fails the run,
    // which ends as every failed run does: the target is told and lets go of what the run made.
    try {
        if (mpTarget != nullptr)
            mpTarget->ScriptBegin(this);
        std::string_view token;
        eScriptToken kind;
        while (mState != kFailed && lexer.Next(mState == kText, token, kind))
            Step(kind, token);
    } catch (const std::bad_alloc&) {
        mState = kFailed;
    }

    ClearParams();
    const bool success = mState != kFailed;
    if (mpTarget != nullptr)
        mpTarget->ScriptEnd(this, success);
    mState = kIdle;
    mTagOpen = false;
    Drop(compiling);
    Drop(interpreting);
    Drop(target);
    return success;
}

void cKWScriptTerp::Step(eScriptToken kind, std::string_view token) {
    switch (mState) {
    case kText:
        if (kind == eScriptToken::kString || kind == eScriptToken::kWord) {
            if (mpTarget != nullptr) {
                // A string of its own for each piece: the target may keep it with a reference.
                auto* literal = new cJNString(token.data(), uint32(token.size()));
                literal->AddRef();
                mpTarget->ScriptLiteral(this, literal);
                literal->Release();
            }
        } else if (kind == eScriptToken::kOpen) {
            mState = kTagStart;
        } else {
            mState = kFailed;
        }
        return;
    case kTagStart:
        if (kind == eScriptToken::kWord) {
            uint32 id = 0;
            if (GetUint32(token, id)) {
                mTag = id;
                mTagOpen = true;
                if (mpInterpreting != nullptr)
                    mpInterpreting->BeginExecuteTag(this, id);
                ClearParams();
                mState = kTagBody;
            } else {
                mState = kSkipTag;
            }
        } else if (kind == eScriptToken::kClose) {
            mState = kText;
        } else {
            mState = kFailed;
        }
        return;
    case kTagBody:
    case kPropName:
        if (kind == eScriptToken::kWord) {
            FlushProperty();
            mState = TakePropertyName(token) ? kPropName : kSkipProp;
        } else if (kind == eScriptToken::kClose) {
            FlushProperty();
            CloseTag();
            mState = kText;
        } else if (kind == eScriptToken::kEquals && mState == kPropName) {
            mState = kPropValue;
        } else {
            mState = kFailed;
        }
        return;
    case kPropValue:
        if (kind == eScriptToken::kWord) {
            mState = SetWordValue(token) ? kTagBody : kFailed;
        } else if (kind == eScriptToken::kString) {
            mState = SetTextValue(token) ? kTagBody : kFailed;
        } else {
            mState = kFailed;
        }
        return;
    case kSkipTag:
        if (kind == eScriptToken::kClose)
            mState = kText;
        return;
    case kSkipProp:
        if (kind == eScriptToken::kEquals) {
            mState = kSkipValue;
        } else if (kind == eScriptToken::kWord) {
            mState = TakePropertyName(token) ? kPropName : kSkipProp;
        } else if (kind == eScriptToken::kClose) {
            CloseTag();
            mState = kText;
        } else {
            mState = kFailed;
        }
        return;
    case kSkipValue:
        mState = (kind == eScriptToken::kString || kind == eScriptToken::kWord) ? kTagBody : kFailed;
        return;
    case kIdle:
    case kFailed:
        return;
    }
}

cIKWVariant* cKWScriptTerp::Lookup(std::string_view word) {
    for (auto it = mVocabs.rbegin(); it != mVocabs.rend(); ++it) {
        if (it->direct != nullptr) {
            if (cIKWVariant* value = it->direct->Find(word))
                return value;
            continue;
        }
        cJNString copy(word.data(), uint32(word.size()));
        cIKWVariant* value = nullptr;
        if (it->vocab->GetTranslation(copy, &value) && value != nullptr) {
            // The vocabulary keeps its own reference as long as it holds the word.
            value->Release();
            return value;
        }
    }
    return nullptr;
}

bool cKWScriptTerp::GetUint32(std::string_view word, uint32& id) {
    if (cIKWVariant* value = Lookup(word)) {
        if (value->GetType() != tagJNVariant::Uint32)
            return false;
        id = value->GetValUint32();
        return true;
    }
    if (!StartsWithDigit(word))
        return false;
    id = ScriptWordToUint32(word);
    return true;
}

bool cKWScriptTerp::TakePropertyName(std::string_view word) {
    uint32 id = 0;
    if (!GetUint32(word, id))
        return false;
    mProperty = id;
    mPropertyPending = true;
    return true;
}

bool cKWScriptTerp::SetWordValue(std::string_view word) {
    Drop(mpValue);
    if (cIKWVariant* value = Lookup(word)) {
        value->AddRef();
        mpValue = value;
    } else if (StartsWithDigit(word)) {
        mpValue = new cJNVariant(ScriptWordToUint32(word));
        mpValue->AddRef();
    } else {
        mpValue = NewTextVariant(word);
    }
    return mpValue != nullptr;
}

bool cKWScriptTerp::SetTextValue(std::string_view text) {
    Drop(mpValue);
    mpValue = NewTextVariant(text);
    return mpValue != nullptr;
}

void cKWScriptTerp::FlushProperty() {
    if (!mPropertyPending)
        return;
    mPropertyPending = false;
    cIKWVariant* value = mpValue;
    mpValue = nullptr;
    Hold(value);
    mParams.emplace_back(mProperty, value);
    if (mpInterpreting != nullptr)
        mpInterpreting->ApplyProperty(this, mProperty, value);
    Drop(value);
}

void cKWScriptTerp::CloseTag() {
    if (!mTagOpen)
        return;
    mTagOpen = false;
    if (mpInterpreting != nullptr)
        mpInterpreting->EndExecuteTag(this, mTag);
    if (mpCompiling != nullptr)
        mpCompiling->ScriptTag(this, mTag, mParams);
}

void cKWScriptTerp::ClearParams() {
    // A callback may run while values are released: empty the list before releasing them.
    tKWScriptParams params;
    params.swap(mParams);
    for (auto& [id, value] : params)
        if (value != nullptr)
            value->Release();
    params.clear();
    mParams.swap(params); // keeps the storage
    mPropertyPending = false;
    Drop(mpValue);
}

cIKWUnknown* KWCOM_CreatecKWScriptTerp() {
    return static_cast<cIKWScriptTerp*>(new cKWScriptTerp);
}
