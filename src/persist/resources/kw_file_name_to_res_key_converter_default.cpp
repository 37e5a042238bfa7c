#include "persist/resources/kw_file_name_to_res_key_converter_default.h"

#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/resources/kw_file_name_key_fields.h"

bool cKWFileNameToResKeyConverterDefault::IsFileNameValid(const cIKWString& fileName) {
    cKWPersistResourceKey scratch;
    return FileNameToKey(fileName, scratch);
}

bool cKWFileNameToResKeyConverterDefault::FileNameToKey(const cIKWString& fileName,
                                                        cKWPersistResourceKey& key) {
    const std::string text(fileName.ToChar(), fileName.Strlen());
    const std::size_t dot = text.rfind('.');
    if (!mpSegment || dot == std::string::npos)
        return false;
    const cKWFileNameKeyFields fields =
        KWReadFileNameKeyFields(text.data(), static_cast<uint32>(dot), mIdAtStartAllowed, mIdAtEndAllowed);
    uint32 type = 0;
    if (!fields.found || !mpSegment->ExtensionMap().ExtensionToRESID(cJNString(text.substr(dot + 1)), type))
        return false;
    key = cKWPersistResourceKey(type, fields.hasGroup ? fields.group : mpSegment->GroupId(), fields.instance);
    return true;
}

bool cKWFileNameToResKeyConverterDefault::KeyToFileName(const cKWPersistResourceKey& key,
                                                        cIKWString& fileName) {
    cJNString extension;
    if (!mpSegment || !mpSegment->ExtensionMap().RESIDToExtension(key.mType, extension))
        return false;
    cJNString name;
    if (key.mGroup == mpSegment->GroupId())
        name.Sprintf("%8.8x.", key.mInstance);
    else
        name.Sprintf("%8.8x%8.8x.", key.mInstance, key.mGroup);
    name += extension;
    fileName.Copy(name);
    return true;
}
