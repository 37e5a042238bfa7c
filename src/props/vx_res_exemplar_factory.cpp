#include "props/vx_res_exemplar_factory.h"

#include "props/exemplar_binary_form.h"
#include "props/exemplar_record.h"
#include "props/exemplar_text_form.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_cohort.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

bool cVXResExemplarFactoryBase::CreateInstance(uint32 type, uint32 iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    if (type != mType)
        return false;
    cVXExemplarResource* resource = nullptr;
    cIKWUnknown* face = nullptr;
    if (mType == kExemplarCohortTypeID) {
        auto* cohort = new cVXResExemplarCohort();
        resource = cohort;
        face = static_cast<cIVXResExemplarCohort*>(cohort);
    } else {
        auto* exemplar = new cVXResExemplar();
        resource = exemplar;
        face = static_cast<cIVXResExemplar*>(exemplar);
    }
    resource->SetType(type);
    face->AddRef();
    const bool ok = face->QueryInterface(iid, out);
    face->Release();
    if (!ok)
        *out = nullptr;
    return ok;
}

namespace {

cVXExemplarResource* ExemplarOf(cIKWPersistResource& resource, uint32 type) {
    if (resource.GetType() != type)
        return nullptr;
    return dynamic_cast<cVXExemplarResource*>(&resource);
}

} // namespace

bool cVXResExemplarFactoryBase::SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) {
    cVXExemplarResource* exemplar = ExemplarOf(resource, mType);
    return exemplar && VXReadExemplarRecord(*exemplar, record);
}

bool cVXResExemplarFactoryBase::SerialWrite(cIKWPersistResource& resource,
                                            cIKWPersistDBSerialRecord& record) {
    cVXExemplarResource* exemplar = ExemplarOf(resource, mType);
    if (!exemplar)
        return false;
    if (mWriteText)
        return VXWriteExemplarTextRecord(*exemplar, record, &LookupName, this);
    return VXWriteExemplarBinaryRecord(*exemplar, record);
}

bool cVXResExemplarFactoryBase::SetWriteMode(bool text) {
    mWriteText = text;
    return true;
}

bool cVXResExemplarFactoryBase::LoadNames() {
    if (mNamesLoaded)
        return true;
    if (mSettings.path.empty())
        return false;
    cJNIniFile ini{cJNString(mSettings.path.c_str())};
    ini.EnumEntries(
        cJNString("Properties"),
        [](const cJNString& key, const cJNString& value, void* context) {
            const uint32 id = JNConvertToUint32A(key.ToChar());
            if (id != 0)
                static_cast<tNameSettings*>(context)->names[id] = value.ToChar();
        },
        &mSettings);
    mNamesLoaded = true;
    return true;
}

bool cVXResExemplarFactoryBase::GetPropertyReadableName(uint32 id, cJNString& name) {
    LoadNames();
    auto it = mSettings.names.find(id);
    if (it == mSettings.names.end())
        return false;
    // Comma-separated fields, at most six; the fifth is the name.
    const std::string& text = it->second;
    size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return false;
        start = comma + 1;
    }
    const size_t end = text.find(',', start);
    const std::string field = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    name.FromChar(field.c_str(), static_cast<uint32>(field.size()));
    return true;
}

bool cVXResExemplarFactoryBase::LookupName(uint32 id, const char** name, void* context) {
    auto* self = static_cast<cVXResExemplarFactoryBase*>(context);
    cJNString text;
    if (!self->GetPropertyReadableName(id, text))
        return false;
    self->mNameScratch = text.ToChar();
    *name = self->mNameScratch.c_str();
    return true;
}

cVXResExemplarFactory::cVXResExemplarFactory() : cVXResExemplarFactoryBase(kExemplarTypeID, Settings()) {}

cVXResExemplarFactoryBase::tNameSettings& cVXResExemplarFactory::Settings() {
    static tNameSettings settings;
    return settings;
}

void cVXResExemplarFactory::SetSettingsIniFilePath(const char* path) {
    Settings().path = path ? path : "";
    Settings().names.clear();
}

cVXResExemplarCohortFactory::cVXResExemplarCohortFactory()
    : cVXResExemplarFactoryBase(kExemplarCohortTypeID, Settings()) {}

cVXResExemplarFactoryBase::tNameSettings& cVXResExemplarCohortFactory::Settings() {
    static tNameSettings settings;
    return settings;
}

void cVXResExemplarCohortFactory::SetSettingsIniFilePath(const char* path) {
    Settings().path = path ? path : "";
    Settings().names.clear();
}
