// Which database segments the resource manager searches, and in which order. Each segment
// registered goes to the front of the manager's search order, so the registration order below is
// the priority order, lowest first: the resource ini file's segments (with debug functionality
// only), the data folder's packed files, the current language's, the SKU tree, the data plug-in
// folder's files and tree, the user plug-in folder's files and tree. Then the built-in resource
// factories. Start-up needs at least three segments.
#include <list>
#include <vector>

#include "app/resource_registration.h"
#include "app/vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_file_system.h"
#include "framework/core/kw_framework.h"
#include "framework/messages/kw_string_registry.h"
#include "framework/object/auto_ref_count.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "persist/resources/kw_persist_resource_manager.h"
#include "platform/system/folders.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/system/language/kw_language_manager.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_integer_text.h"

namespace {

constexpr uint32 kPackedFileCLSID = 0x086d4a89;
constexpr uint32 kMultiPackedFilesCLSID = 0x090f8619;
constexpr const char* kSegmentCategory = "CN_PDBS";
constexpr const char* kDirectoryFilesCategory = "CN_DBSDF";

// The packed-content switches and the group state of the resource ini file, for the whole process.
bool sbUsingPackedExemplars = true;
bool sbUsingPackedTextures = true;
uint32 sGroupMask = 0;
std::vector<cJNString> sGroupStack;
constexpr const char* kGroupNames[4] = {"PACKED_EXEMPLARS", "NON_PACKED_EXEMPLARS", "PACKED_TEXTURES",
                                        "NON_PACKED_TEXTURES"};

struct tFactoryRow {
    uint32 factoryClassId;
    uint32 type;
};
constexpr tFactoryRow kFactoryRows[] = {
    {0x0a63df8c, 0xca63e2a3}, {0x00436eb4, 0x2026960b}, {0xc8696797, 0x686aa4b0}, {0xa2ffb5d3, 0x856ddbac},
    {0x3ab50e2a, 0x7ab50e44}, {0x3ab50e2a, 0x7ab50e45}, {0x69b6f01c, 0x29a5d1ec}, {0x69b6f01c, 0x09adcd75},
    {0xfad0f0b6, 0x5ad0e817}, {0x453429b3, 0x6534284a}, {0x053429c8, 0x05342861}, {0xa83479ea, 0xa83479d3},
    {0x496678fe, 0x296678f7}, {0xea5118b5, 0xea5118b0}, {0x42e411c2, 0xa2e3d533},
};

cJNAutoRefCount<cIKWPersistResourceManager> FetchResourceManager() {
    cJNAutoRefCount<cIKWPersistResourceManager> rm;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWPersistResourceManagerServiceID, kIKWPersistResourceManagerIID,
                             rm.AsPPVoidParam());
    return rm;
}

cJNAutoRefCount<cIKWRegistry> FetchRegistry() {
    cJNAutoRefCount<cIKWRegistry> registry;
    if (cIKWFrameWork* fw = JNGetFramework())
        fw->GetSystemService(kKWRegistryServiceID, kIKWRegistryIID, registry.AsPPVoidParam());
    return registry;
}

void LanguageFolderName(cJNString& name) {
    name.FromChar("");
    if (cIKWLanguageManager* lm = JN::LM())
        lm->GetLanguageDirectoryName(name, 0);
    if (name.empty())
        name = "English";
}

bool HasDatExtension(const cJNString& path) {
    cJNString lowered = path;
    lowered.MakeLower();
    const uint32 slash = lowered.RFind("/", kJNStringNPos, true);
    const uint32 dot = lowered.RFind(".", kJNStringNPos, true);
    return dot != kJNStringNPos && (slash == kJNStringNPos || dot > slash) &&
           lowered.Mid(dot, lowered.Strlen() - dot) == cJNString(".dat");
}

void ListPackedFiles(const cJNString& folder, std::list<cJNString>& names) {
    cJNDirectory directory(folder);
    directory.SetNewDirectoryEntryFilter(cJNString("*.dat"), false);
    directory.ReadDirectoryFileEntriesIntoStringList(names);
    // A defined order: where two files of one folder hold the same key, the later name wins.
    cJNDirectory::AlphabetizeEntryList(names);
}

} // namespace

// Opens `path` as a read-only packed file (or, with multiFile, the folder tree as a multi-file
// segment) and registers it. False when it cannot be made, is not a packed database or does not open.
bool SetupPackedFileSegment(const cJNString& path, bool multiFile, bool checkIsDatabase) {
    cJNAutoRefCount<cIKWPersistDBSegment> segment;
    if (!KWCOM()->GetClassObject(multiFile ? kMultiPackedFilesCLSID : kPackedFileCLSID,
                                 kIKWPersistDBSegmentIID, segment.AsPPVoidParam()))
        return false;
    if (checkIsDatabase && cKWDBSegmentPackedFile::IsDatabaseFile(path, true) == 0)
        return false;
    bool registered = false;
    if (segment->Init() && segment->SetPath(path) && segment->Open(true, false)) {
        cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
        registered = rm && rm->RegisterDBSegment(*segment);
    }
    if (!registered) {
        if (segment->IsOpen())
            segment->Close();
        segment->Shutdown();
    }
    return registered;
}

bool cVX9App::SetupResources() {
    if (GetDebugFunctionalityEnabled()) {
        LoadRegistry();
        if (cJNAutoRefCount<cIKWRegistry> registry = FetchRegistry())
            registry->EnumCategory(kSegmentCategory, &CreateDBSegmentCallback, this);
    }

    cJNString folder;
    for (int32 language : {-1, 0}) {
        GetDataDirectory(folder, language);
        std::list<cJNString> names;
        ListPackedFiles(folder, names);
        for (const cJNString& name : names) {
            cJNString path = folder;
            path += name;
            SetupPackedFileSegment(path, false, false);
        }
    }

    GetSkuSpecificDirectory(folder);
    SetupPackedFileSegment(folder, true, false);

    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            GetPluginDirectory(folder);
        else
            GetUserPluginDirectory(folder);
        if (folder.empty())
            continue;
        if (!cJNDirectory::DoesDirectoryExist(folder))
            platform::MakeDirectories(folder.str(), 0755);
        std::list<cJNString> files;
        cJNDirectory directory(folder);
        directory.SetNewDirectoryEntryFilter(cJNString("*"), false);
        directory.ReadDirectoryFileEntriesIntoStringListRecursive(folder, files, true);
        for (const cJNString& path : files) {
            if (!HasDatExtension(path))
                SetupPackedFileSegment(path, false, true);
        }
        SetupPackedFileSegment(folder, true, false);
    }

    cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
    if (!rm)
        return false;
    for (const tFactoryRow& row : kFactoryRows)
        rm->RegisterObjectFactory(row.factoryClassId, row.type, nullptr);
    return rm->GetSegmentCount() >= 3;
}

bool cVX9App::LoadRegistry() {
    cJNString iniPath(JN::FS() != nullptr ? JN::FS()->DataDirectory() : "");
    iniPath += "Sys/Resources.ini";
    if (!cJNFile::FileExists(iniPath))
        return true;
    if (cIKWFrameWork* fw = JNGetFramework(); fw != nullptr && fw->CommandLine() != nullptr) {
        cIKWCmdLine* cmd = fw->CommandLine();
        for (auto [name, flag] : {std::pair<const char*, bool*>{"packedexemplars", &sbUsingPackedExemplars},
                                  std::pair<const char*, bool*>{"packedtextures", &sbUsingPackedTextures}}) {
            cJNString value;
            if (cmd->IsSwitchPresent(cJNString(name), value, true)) {
                value.MakeLower();
                if (value == cJNString("off"))
                    *flag = false;
                else if (value == cJNString("on"))
                    *flag = true;
            }
        }
    }
    cJNIniFile ini(iniPath);
    ini.EnumEntries(cJNString("DBSegments"), &RegisterDBSegmentCallback, this);
    ini.EnumEntries(cJNString("DBSegmentDirectoryFiles"), &RegisterDBSegmentDirectoryFilesCallback, this);
    ini.Close();
    return true;
}

void cVX9App::RegisterDBSegmentCallback(const cJNString& key, const cJNString& value, void*) {
    if (key == cJNString("BEGIN_GROUP")) {
        sGroupStack.push_back(value);
        for (uint32 bit = 0; bit < 4; ++bit) {
            if (value == cJNString(kGroupNames[bit])) {
                sGroupMask |= 1u << bit;
                break;
            }
        }
        return;
    }
    if (key == cJNString("END_GROUP")) {
        for (uint32 bit = 0; bit < 4; ++bit) {
            if (value == cJNString(kGroupNames[bit])) {
                sGroupMask &= ~(1u << bit);
                break;
            }
        }
        if (!sGroupStack.empty())
            sGroupStack.pop_back();
        return;
    }
    if (((sGroupMask & 1u) && !sbUsingPackedExemplars) || ((sGroupMask & 2u) && sbUsingPackedExemplars) ||
        ((sGroupMask & 4u) && !sbUsingPackedTextures) || ((sGroupMask & 8u) && sbUsingPackedTextures))
        return;
    cJNAutoRefCount<cIKWRegistry> registry = FetchRegistry();
    cJNString name;
    if (registry && registry->MakeRegistryName(kSegmentCategory, key, value, name))
        registry->Register(name);
}

void cVX9App::RegisterDBSegmentDirectoryFilesCallback(const cJNString& key, const cJNString& value, void*) {
    cJNAutoRefCount<cIKWRegistry> registry = FetchRegistry();
    cJNString name;
    if (registry && registry->MakeRegistryName(kDirectoryFilesCategory, key, value, name))
        registry->Register(name);
}

void cVX9App::CreateDBSegmentCallback(const cIKWString& key, const cIKWString& value, void* context) {
    auto* app = static_cast<cVX9App*>(context);
    const uint32 segmentId = JNAtoUint32HexA(key.ToChar());
    const cJNString text(value);
    const uint32 semicolon = text.Find(";", 0, true);
    if (semicolon == kJNStringNPos)
        return;
    const uint32 clsid = JNAtoUint32HexA(text.Left(semicolon).ToChar());
    cJNString path = text.Mid(semicolon + 1, text.Strlen() - semicolon - 1);
    std::string adjusted = path.str();
    for (char& c : adjusted) {
        if (c == '\\')
            c = '/';
    }
    path = cJNString(adjusted);

    cJNAutoRefCount<cIKWPersistDBSegment> segment;
    if (clsid == 0 || !KWCOM()->GetClassObject(clsid, kIKWPersistDBSegmentIID, segment.AsPPVoidParam()))
        return;
    if (!segment->Init())
        return;
    segment->SetSegmentID(segmentId);
    cJNAutoRefCount<cIKWPersistDBSegmentDirectoryFiles> folderSegment;
    const bool isFolder =
        segment->QueryInterface(kIKWPersistDBSegmentDirectoryFilesIID, folderSegment.AsPPVoidParam());
    if (isFolder)
        folderSegment->SetAllowedIDPositions(true, true);

    cJNString primary = path;
    cJNString alternate = path;
    const uint32 token = path.Find("%DataDirectory%", 0, true);
    uint32 restStart = 0;
    if (token != kJNStringNPos) {
        const cJNString prefix = path.Left(token);
        const cJNString rest = path.Mid(token + 15, path.Strlen() - token - 15);
        cJNString data;
        cJNString cdData;
        app->GetDataDirectory(data, -1);
        app->GetCDDataDirectory(cdData, -1);
        primary = prefix;
        primary += data;
        primary += rest;
        alternate = prefix;
        alternate += cdData;
        alternate += rest;
        restStart = token + 15;
    }
    if (path.Find("%Language%", restStart, true) != kJNStringNPos) {
        cJNString language;
        LanguageFolderName(language);
        for (cJNString* candidate : {&primary, &alternate}) {
            const uint32 at = candidate->Find("%Language%", 0, true);
            if (at != kJNStringNPos) {
                candidate->Erase(at, 10);
                candidate->Insert(at, language);
            }
        }
    }
    const bool primaryExists =
        isFolder ? cJNDirectory::DoesDirectoryExist(primary)
                 : (cJNFile::FileExists(primary) || cJNDirectory::DoesDirectoryExist(primary));
    const cJNString& chosen = primaryExists ? primary : alternate;

    bool registered = false;
    if (segment->SetPath(chosen) && segment->Open(true, false)) {
        cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
        registered = rm && rm->RegisterDBSegment(*segment);
    }
    if (!registered) {
        if (segment->IsOpen())
            segment->Close();
        segment->Shutdown();
    }
}
