// One token in memory: its definition, its name (written by the text form only) and its values.
// A field answers only the Get and Set of its own value type, for indices below its count; the
// types without accessors (signed 8/16-bit, unsigned 64-bit, 64-bit float) move only with whole
// records.
#pragma once

#include <memory>

#include "persist/tokens/kw_persist_token_def.h"
#include "util/text/jn_string.h"

class cKWPersistResourceKey;
class cQPTokenSerialRecordIO;

class cQPTokenFieldBase : public cKWPersistTokenDef {
public:
    explicit cQPTokenFieldBase(const cKWPersistTokenDef& def) : cKWPersistTokenDef(def) {}
    virtual ~cQPTokenFieldBase() = default;

    virtual bool ReadData(cQPTokenSerialRecordIO& io) = 0;
    virtual bool WriteData(cQPTokenSerialRecordIO& io) = 0;

    virtual bool Get(uint8& value, uint32 index) const { return false; }
    virtual bool Get(uint16& value, uint32 index) const { return false; }
    virtual bool Get(uint32& value, uint32 index) const { return false; }
    virtual bool Get(int32& value, uint32 index) const { return false; }
    virtual bool Get(int64& value, uint32 index) const { return false; }
    virtual bool Get(float& value, uint32 index) const { return false; }
    virtual bool Get(double& value, uint32 index) const { return false; }
    virtual bool Get(cIKWString& value, uint32 index) const { return false; }
    virtual bool Get(cKWPersistResourceKey& value, uint32 index) const { return false; }
    virtual bool Set(const uint8& value, uint32 index) { return false; }
    virtual bool Set(const uint16& value, uint32 index) { return false; }
    virtual bool Set(const uint32& value, uint32 index) { return false; }
    virtual bool Set(const int32& value, uint32 index) { return false; }
    virtual bool Set(const int64& value, uint32 index) { return false; }
    virtual bool Set(const float& value, uint32 index) { return false; }
    virtual bool Set(const double& value, uint32 index) { return false; }
    virtual bool Set(const cIKWString& value, uint32 index) { return false; }
    virtual bool Set(const cKWPersistResourceKey& value, uint32 index) { return false; }

    const cKWPersistTokenDef& Def() const { return *this; }
    cJNString& Name() { return mName; }
    const cJNString& Name() const { return mName; }

private:
    cJNString mName;
};

// The field of the definition's type code with count zero values (empty strings, zero keys); null
// for an unknown type code or a count of 0.
std::unique_ptr<cQPTokenFieldBase> QPMakeTokenField(const cKWPersistTokenDef& def);
