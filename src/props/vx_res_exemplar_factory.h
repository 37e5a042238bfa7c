// The resource factories of exemplars (type 0x6534284A) and cohorts (type 0x05342861). Both read
// either record form, chosen by the record's signature, and write the binary form unless switched
// to the text form with SetWriteMode(true).
//
// Readable property names for the text form come from an ini file whose path is a class-level
// setting, empty unless a tool sets it; entries of its section "Properties" map a property id to
// comma-separated fields of which the fifth is the name.
#pragma once

#include <map>
#include <string>

#include "persist/resources/kw_persist_resource_factory_base.h"

class cJNString;

class cVXResExemplarFactoryBase : public cKWPersistResourceFactory {
public:
    using cKWPersistResourceFactory::CreateInstance;
    bool CreateInstance(uint32 type, uint32 iid, void** out) override;
    bool SerialRead(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;
    bool SerialWrite(cIKWPersistResource& resource, cIKWPersistDBSerialRecord& record) override;

    // True: the text form; false (the default): the binary form.
    virtual bool SetWriteMode(bool text);
    bool GetWriteMode() const { return mWriteText; }

    // The name the settings give for the id; false when there is none.
    bool GetPropertyReadableName(uint32 id, cJNString& name);

protected:
    struct tNameSettings {
        std::string path;
        std::map<uint32, std::string> names;
    };
    cVXResExemplarFactoryBase(uint32 type, tNameSettings& settings) : mType(type), mSettings(settings) {}

private:
    bool LoadNames();
    static bool LookupName(uint32 id, const char** name, void* context);

    const uint32 mType;
    tNameSettings& mSettings;
    bool mWriteText = false;
    bool mNamesLoaded = false;
    std::string mNameScratch;
};

class cVXResExemplarFactory : public cVXResExemplarFactoryBase {
public:
    cVXResExemplarFactory();
    // The readable-names ini file of every exemplar factory.
    static void SetSettingsIniFilePath(const char* path);

private:
    static tNameSettings& Settings();
};

class cVXResExemplarCohortFactory : public cVXResExemplarFactoryBase {
public:
    cVXResExemplarCohortFactory();
    static void SetSettingsIniFilePath(const char* path);

private:
    static tNameSettings& Settings();
};
