// Which database segments the resource manager searches, and in which order. Each segment
// registered goes to the front of the manager's search order, so the registration order below is
// the priority order, lowest first: the resource ini file's segments (with debug functionality
// only), the data folder's packed files, the current language's, the SKU tree, the data plug-in
// folder's files and tree, the user plug-in folder's files and tree. Then the built-in resource
// factories. Start-up needs at least three segments.

#include <cerrno>
#include <list>
#include <vector>

#include "app/game/resource_error_alert.h"
#include "app/resource_registration.h"
#include "app/vx9_app.h"
#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_file_system.h"
#include "framework/core/kw_framework_interface.h"
#include "framework/messages/kw_string_registry.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "framework/object/vx9_resource_lib_com_director.h"
#include "ground/auto_ref_count.h"
#include "os/alerts.h"
#include "os/folders.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "persist/packed/kw_db_segment_directory_files.h"
#include "persist/packed/packed_file_segment.h"
#include "persist/records/kw_persist_db_segment.h"
#include "platform/desktop/display.h"
#include "util/io/jn_directory.h"
#include "util/io/jn_file.h"
#include "util/io/jn_ini_file.h"
#include "util/io/jn_same_file.h"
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

// What SetupPackedFileSegment tells of a file that holds no packed database at all.
constexpr const char* kNotADatabase = "not a packed database file";

// Why a packed file did not open (the store's reason, and the system's). `outOfFiles` tells whether
// that was for want of a free descriptor (the open-file limit reached), which says nothing about
// the file.
std::string OpenFailureText(cIKWPersistDBSegment& segment, const cJNString& path, bool& outOfFiles) {
    int error = 0;
    std::string text = PackedFileOpenFailureText(segment, path, &error);
    outOfFiles = error == EMFILE || error == ENFILE;
    return text;
}

// The registered segment that already stands for `path`, if any: a file named by many resource ini
// lines is opened and searched once.
cIKWPersistDBSegment* RegisteredSegmentFor(cIKWPersistResourceManager& rm, const cJNString& path) {
    const uint32 count = rm.GetSegmentCount();
    for (uint32 i = 0; i < count; ++i) {
        cIKWPersistDBSegment* segment = rm.GetSegmentByIndex(i);
        cJNString registered;
        if (segment != nullptr && segment->GetPath(registered) && registered == path)
            return segment;
    }
    return nullptr;
}

void ListPackedFiles(const cJNString& folder, std::list<cJNString>& names) {
    cJNDirectory directory(folder);
    directory.SetNewDirectoryEntryFilter(cJNString("*.dat"), false);
    directory.ReadDirectoryFileEntriesIntoStringList(names);
    // A defined order: where two files of one folder hold the same key, the later name wins.
    cJNDirectory::AlphabetizeEntryList(names);
}

// One alert for the data files that did not open, once a display exists (the console has each of
// them). Files that did not open only because the game may open no more files are not damaged:
// reinstalling would not help, a higher open-file limit does.
void ReportDamagedDataFiles(const std::string& list, bool outOfFiles) {
    if (platform::DisplayDriverName().empty())
        return;
    const std::string text =
        (outOfFiles ? "Some of the game's data files could not be opened: the game may open no more files at "
                      "once (its open-file limit is too low). Raising the limit (ulimit -n) and starting the "
                      "game again should let it use them."
                    : "Some of the game's data files are damaged and cannot be used. Reinstalling the game "
                      "should repair them.") +
        list;
    VX9OSMessageBoxAlert(cJNString(text.c_str()), cJNString("Veldrane 4"));
}

// SetupPackedFileSegment, telling as well whether the file did not open for want of a descriptor.
bool SetupPackedFile(const cJNString& path, bool multiFile, bool checkIsDatabase, std::string* why,
                     bool& outOfFiles) {
    outOfFiles = false;
    cJNAutoRefCount<cIKWPersistDBSegment> segment;
    if (!KWCOM()->GetClassObject(multiFile ? kMultiPackedFilesCLSID : kPackedFileCLSID,
                                 kIKWPersistDBSegmentIID, segment.AsPPVoidParam())) {
        if (why != nullptr)
            *why = "no packed-file segment can be made";
        return false;
    }
    // IsDatabaseFile gives where the database starts in the file (0 for a plain packed file), or
    // kJNInvalidSize when the file holds none.
    if (checkIsDatabase && cKWDBSegmentPackedFile::IsDatabaseFile(path, true) == kJNInvalidSize) {
        if (why != nullptr)
            *why = kNotADatabase;
        return false;
    }
    bool registered = false;
    if (segment->Init() && segment->SetPath(path)) {
        if (segment->Open(true, false)) {
            cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
            registered = rm && rm->RegisterDBSegment(*segment);
            if (!registered && why != nullptr)
                *why = "the resource manager did not take it";
        } else if (why != nullptr) {
            *why = OpenFailureText(*segment, path, outOfFiles);
        }
    } else if (why != nullptr) {
        *why = "the segment could not be set up";
    }
    if (!registered) {
        if (segment->IsOpen())
            segment->Close();
        segment->Shutdown();
    }
    return registered;
}

// Whether two folder names lead to one folder: the same name, or another name for it (a link, a
// doubled slash).
bool IsSameFolder(const cJNString& a, const cJNString& b) {
    if (a == b)
        return true;
    bool folder = false;
    return JNSameFile(a.ToChar(), b.ToChar(), &folder) && folder;
}

} // namespace

// Opens `path` as a read-only packed file (or, with multiFile, the folder tree as a multi-file
// segment) and registers it. False when it cannot be made, is not a packed database or does not open.
bool SetupPackedFileSegment(const cJNString& path, bool multiFile, bool checkIsDatabase, std::string* why) {
    bool outOfFiles = false;
    return SetupPackedFile(path, multiFile, checkIsDatabase, why, outOfFiles);
}

bool cVX9App::SetupResources() {
    if (GetDebugFunctionalityEnabled()) {
        LoadRegistry();
        if (cJNAutoRefCount<cIKWRegistry> registry = FetchRegistry())
            registry->EnumCategory(kSegmentCategory, &CreateDBSegmentCallback, this);
    }

    // A game data file that does not open is reported, naming the file and what is wrong with it:
    // one console line each, then one alert for all of them. Start-up then goes on with what did open.
    cJNString folder;
    std::string damaged;
    bool noDescriptor = false;
    for (int32 language : {-1, 0}) {
        GetDataDirectory(folder, language);
        std::list<cJNString> names;
        ListPackedFiles(folder, names);
        for (const cJNString& name : names) {
            cJNString path = folder;
            path += name;
            std::string why;
            bool outOfFiles = false;
            if (!SetupPackedFile(path, false, false, &why, outOfFiles)) {
                MacDebug::MessageToConsole("The game data file \"%s\" cannot be used: %s.",
                                           platform::ConsoleName(path.ToChar()).c_str(), why.c_str());
                damaged += "\n" + path.str() + ": " + why;
                noDescriptor = noDescriptor || outOfFiles;
            }
        }
    }
    if (!damaged.empty())
        ReportDamagedDataFiles(damaged, noDescriptor);

    GetSkuSpecificDirectory(folder);
    SetupPackedFileSegment(folder, true, false);

    cJNString pluginFolder;
    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            GetPluginDirectory(folder);
        else
            GetUserPluginDirectory(folder);
        if (folder.empty())
            continue;
        // The player's folder may be the data folder itself (named so on the command line, or the
        // one left when the player's own could not be made): its "Plugins" is then searched once.
        if (which == 0)
            pluginFolder = folder;
        else if (IsSameFolder(folder, pluginFolder))
            continue;
        if (!cJNDirectory::DoesDirectoryExist(folder))
            platform::MakeDirectories(folder.str(), 0755);
        std::list<cJNString> files;
        cJNDirectory directory(folder);
        directory.SetNewDirectoryEntryFilter(cJNString("*"), false);
        std::list<cJNString> outside;
        std::list<cJNString> tooDeep;
        directory.ReadDirectoryFileEntriesIntoStringListRecursive(folder, files, true, &outside, &tooDeep);
        for (const cJNString& link : outside)
            MacDebug::MessageToConsole(
                "The plug-in folder \"%s\" links outside the plug-in folder and is not "
                "searched.",
                platform::ConsoleName(link.ToChar()).c_str());
        for (const cJNString& deep : tooDeep)
            MacDebug::MessageToConsole("The plug-in folder \"%s\" lies more than %u folders deep and is not "
                                       "searched.",
                                       platform::ConsoleName(deep.ToChar()).c_str(),
                                       unsigned(cJNDirectory::kMaxTreeDepth));
        // Only packed database files become segments; one that does not open (cut short by a broken
        // download, say) is named on the console, while the folder's other files pass without a word.
        for (const cJNString& path : files) {
            if (HasDatExtension(path))
                continue;
            std::string why;
            if (!SetupPackedFileSegment(path, false, true, &why) && why != kNotADatabase)
                MacDebug::MessageToConsole("The plug-in file \"%s\" cannot be used: %s.",
                                           platform::ConsoleName(path.ToChar()).c_str(), why.c_str());
        }
        SetupPackedFileSegment(folder, true, false);
    }

    cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
    if (!rm)
        return false;
    for (const tFactoryRow& row : kFactoryRows)
        rm->RegisterObjectFactory(row.factoryClassId, row.type, nullptr);
    const uint32 segments = rm->GetSegmentCount();
    if (segments >= 3)
        return true;
    // The alert that follows says only that game data is missing: the console names the folder.
    GetDataDirectory(folder, -1);
    MacDebug::MessageToConsole(
        "Too little game data was found in \"%s\" (%u database segments where at least 3 are "
        "needed): the game's .dat files belong there; another folder can be given with "
        "-DataDir:<folder>.",
        platform::ConsoleName(folder.ToChar()).c_str(), unsigned(segments));
    return false;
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
        // Without an alternate data folder there is no alternate path: the rest alone would name a
        // file beside the prefix or in whatever the current folder is.
        if (cdData.empty()) {
            alternate = primary;
        } else {
            alternate = prefix;
            alternate += cdData;
            alternate += rest;
        }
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
    cJNAutoRefCount<cIKWPersistResourceManager> rm = FetchResourceManager();
    if (cIKWPersistDBSegment* known = rm ? RegisteredSegmentFor(*rm, chosen) : nullptr) {
        // Registered again, it moves to the front, where this line would have put a segment of its
        // own: it is searched before the files of the lines between, as the later line asks.
        rm->RegisterDBSegment(*known);
    } else if (rm && segment->SetPath(chosen) && segment->Open(true, false)) {
        registered = rm->RegisterDBSegment(*segment);
    }
    if (!registered) {
        if (segment->IsOpen())
            segment->Close();
        segment->Shutdown();
    }
}
