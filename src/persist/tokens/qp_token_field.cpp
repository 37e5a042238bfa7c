#include "persist/tokens/qp_token_field.h"

#include <vector>

#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/tokens/qp_token_serial_record_io.h"

namespace {

// A field of a type without accessors: its values only move with whole records.
template <typename T> class cQPTokenDataField : public cQPTokenFieldBase {
public:
    explicit cQPTokenDataField(const cKWPersistTokenDef& def) : cQPTokenFieldBase(def), mValues(def.mCount) {}

    // Stop at the first value that fails.
    bool ReadData(cQPTokenSerialRecordIO& io) override {
        for (T& value : mValues)
            if (!io.Read(value))
                return false;
        return true;
    }
    bool WriteData(cQPTokenSerialRecordIO& io) override {
        for (T& value : mValues)
            if (!io.Write(value))
                return false;
        return true;
    }

protected:
    std::vector<T> mValues;
};

// A field whose values also answer the accessors of their own type.
template <typename T> class cQPTokenField : public cQPTokenDataField<T> {
public:
    using cQPTokenDataField<T>::cQPTokenDataField;

    using cQPTokenFieldBase::Get;
    using cQPTokenFieldBase::Set;
    bool Get(std::conditional_t<std::is_same_v<T, cJNString>, cIKWString, T>& value,
             uint32 index) const override {
        if (index >= this->mValues.size())
            return false;
        if constexpr (std::is_same_v<T, cJNString>)
            value.Copy(this->mValues[index]);
        else
            value = this->mValues[index];
        return true;
    }
    bool Set(const std::conditional_t<std::is_same_v<T, cJNString>, cIKWString, T>& value,
             uint32 index) override {
        if (index >= this->mValues.size())
            return false;
        if constexpr (std::is_same_v<T, cJNString>)
            this->mValues[index].Copy(value);
        else
            this->mValues[index] = value;
        return true;
    }
};

} // namespace

std::unique_ptr<cQPTokenFieldBase> QPMakeTokenField(const cKWPersistTokenDef& def) {
    if (def.mCount == 0)
        return nullptr;
    switch (def.mType) {
    case kQPTokenTypeUint8:
        return std::make_unique<cQPTokenField<uint8>>(def);
    case kQPTokenTypeUint16:
        return std::make_unique<cQPTokenField<uint16>>(def);
    case kQPTokenTypeUint32:
        return std::make_unique<cQPTokenField<uint32>>(def);
    case kQPTokenTypeSint32:
        return std::make_unique<cQPTokenField<int32>>(def);
    case kQPTokenTypeFloat32:
        return std::make_unique<cQPTokenField<float>>(def);
    case kQPTokenTypeSint64:
        return std::make_unique<cQPTokenField<int64>>(def);
    case kQPTokenTypeString:
        return std::make_unique<cQPTokenField<cJNString>>(def);
    case kQPTokenTypeResKey:
        return std::make_unique<cQPTokenField<cKWPersistResourceKey>>(def);
    case kQPTokenTypeSint8:
        return std::make_unique<cQPTokenDataField<int8>>(def);
    case kQPTokenTypeSint16:
        return std::make_unique<cQPTokenDataField<int16>>(def);
    case kQPTokenTypeUint64:
        return std::make_unique<cQPTokenDataField<uint64>>(def);
    case kQPTokenTypeFloat64:
        return std::make_unique<cQPTokenDataField<double>>(def);
    default:
        return nullptr;
    }
}
