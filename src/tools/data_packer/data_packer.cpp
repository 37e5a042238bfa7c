#include "tools/data_packer/data_packer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "ground/auto_ref_count.h"
#include "os/folders.h"
#include "persist/packed/dbpf_store.h"
#include "persist/records/kw_persist_db_serial_record.h"
#include "persist/records/vector_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/exemplar_resource.h"
#include "props/rules/vx9_graphics_rules_reader.h"
#include "props/rules/vx9_name_only_render_properties.h"
#include "props/rules/vx9_register_rules_classes.h"
#include "props/rules/vx9_render_properties.h"
#include "props/vx_res_exemplar_factory.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "tools/data_packer/exemplar_values.h"
#include "tools/data_packer/font_records.h"
#include "tools/data_packer/light_maps.h"
#include "tools/data_packer/shape_files.h"
#include "tools/data_packer/cursor_files.h"
#include "tools/data_packer/skin_painter.h"
#include "tools/data_packer/source_files.h"
#include "tools/data_packer/source_text.h"
#include "tools/data_packer/starter_models.h"
#include "tools/data_packer/terrain_textures.h"
#include "util/io/jn_file.h"
#include "util/system/language/language_tables.h"
#include "util/text/jn_integer_text.h"
#include "util/text/jn_string.h"

namespace fs = std::filesystem;

namespace {

using Key = cKWPersistResourceKey;
using tRecords = std::map<Key, std::vector<uint8>>;

constexpr uint32 kStringType = 0x2026960B;
constexpr const char* kManifestName = ".packed-files";
// What the last runs copied beside the program: a line "<hash of the bytes> <name>" each.
constexpr const char* kBesideCopiesName = ".beside-copies";
constexpr const char* kBesidePrefix = "beside:";
// The end of the name of the copy a file is written to before it is renamed over its target.
constexpr const char* kTemporarySuffix = ".packing";

uint32 FixedClock() {
    return kVXPackedFileTime;
}

std::string Relative(const fs::path& path, const fs::path& root) {
    return path.lexically_relative(root).generic_string();
}

// Installed game data is readable by every user of the machine, whoever packed it: rw-r--r--,
// whatever the packing user's umask or the packed-file store's own (private) creation mode.
constexpr fs::perms kDataFilePermissions = fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read;

// The folders the packer makes are open to every user in the same way (rwxr-xr-x): made under a
// umask of 077 they would be the packing user's alone, and no other user would reach a file inside.
constexpr fs::perms kDataFolderPermissions =
    kDataFilePermissions | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Makes `folder` and the folders above it that are missing, with the data folder's permissions;
// folders that are there already keep theirs. Each folder made is synced into its parent, so that
// a power cut cannot take it away with the files written into it.
void MakeFolders(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path f = folder; !f.empty() && !fs::exists(f, ec) && f != f.parent_path(); f = f.parent_path())
        missing.push_back(f);
    platform::MakeDirectories(folder.string(), 0755);
    for (const fs::path& f : missing)
        fs::permissions(f, kDataFolderPermissions, fs::perm_options::replace, ec);
}

// Gives the finished temporary file its final permissions, syncs it, renames it over the target
// and syncs the folder: a power cut leaves the old file or the new one, never an empty or a part
// of one, and a pack that reports success has its files on the disk.
bool Publish(const fs::path& temporary, const fs::path& target) {
    std::error_code ec;
    fs::permissions(temporary, kDataFilePermissions, fs::perm_options::replace, ec);
    return !ec && cJNFile::CommitReplacementFile(cJNString(temporary.c_str()), cJNString(target.c_str()));
}

uint64 Fnv1a(std::string_view bytes) {
    uint64 hash = 14695981039346656037ull;
    for (const char c : bytes)
        hash = (hash ^ uint8(c)) * 1099511628211ull;
    return hash;
}

std::string HashText(std::string_view bytes) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
    return text;
}

// The temporary copy beside a target: "<name>.packing", or, for a name too long to take the suffix
// within the 255 bytes of a file name, the name's start and a hash of all of it.
fs::path TemporaryFor(const fs::path& target) {
    constexpr size_t kMaxName = 255;
    const std::string name = target.filename().string();
    const std::string suffix = kTemporarySuffix;
    if (name.size() + suffix.size() <= kMaxName)
        return target.string() + suffix;
    return target.parent_path() / (name.substr(0, kMaxName - suffix.size() - 17) + "~" + HashText(name) + suffix);
}

// Writes a file beside the target with `write`, then renames it over the target. A write or a
// rename that fails (a full disk, an I/O error) takes the temporary away and leaves the target as
// it was; the failure stays the answer.
template <class tWrite>
bool ReplaceFile(const fs::path& target, tWrite write) {
    std::error_code ec;
    MakeFolders(target.parent_path());
    const fs::path temporary = TemporaryFor(target);
    fs::remove(temporary, ec);
    if (write(temporary) && Publish(temporary, target))
        return true;
    std::error_code ignored; // remove clears its own error code
    fs::remove(temporary, ignored);
    return false;
}

bool WriteAtomically(const fs::path& target, const void* data, size_t size) {
    return ReplaceFile(target, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        out.close();
        return !out.fail();
    });
}

bool WritePacked(const fs::path& target, const tRecords& records) {
    return ReplaceFile(target, [&](const fs::path& temporary) {
        cKWDBPFStore store;
        const cJNString path(temporary.c_str());
        if (!store.SetPath(path) || !store.Open(true))
            return false;
        for (const auto& [key, bytes] : records)
            if (!store.StoreRecord(cKWDBPFKeyTGI{key.mType, key.mGroup, key.mInstance}, bytes.data(),
                                   uint32(bytes.size()), false))
                return false; // the store closes its file when it goes
        return store.Close();
    });
}

// ---------------------------------------------------------------------------------------------
// Exemplars

struct tExemplarSource {
    std::string file;
    Key key;
    Key parent;
    bool cohort = false;
    std::string signature;
    std::vector<tVXSourceLine> body; // ParentCohort, PropCount and the property lines
    uint32 parentLine = 0;
    std::string pack; // the packed file, relative to the data folder
};

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    const size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

bool ParseKeyTriple(const std::string& text, Key& key) {
    std::stringstream in(text);
    std::string part;
    uint32 words[3];
    for (int i = 0; i < 3; ++i)
        if (!std::getline(in, part, ',') || !VXParseNumber(Trimmed(part), words[i]))
            return false;
    if (std::getline(in, part))
        return false;
    key = Key(words[0], words[1], words[2]);
    return true;
}

class cPacker {
public:
    cPacker(const fs::path& sources, std::vector<tVXPackError>& errors)
        : mSources(sources), mErrors(errors) {}

    void Error(const std::string& file, uint32 line, const std::string& message) {
        mErrors.push_back({file, line, message});
    }

    // The source files under `root` (through its subfolders) with the extension, any when empty.
    std::vector<fs::path> FilesUnder(const fs::path& root, const std::string& extension = {}) {
        return VXListSources(mSources, root, extension, true, eVXSourceEntry::kFile, mErrors);
    }

    bool LoadExemplar(const fs::path& path, const std::string& pack) {
        tExemplarSource source;
        source.file = Relative(path, mSources);
        source.pack = pack;
        std::vector<tVXSourceLine> lines;
        if (!VXReadSourceLines(path.string(), lines)) {
            Error(source.file, 0, "cannot be read");
            return false;
        }
        std::string name, value;
        if (lines.empty() || !VXSplitEntry(lines[0].text, name, value) || name != "Resource" ||
            !ParseKeyTriple(value, source.key)) {
            Error(source.file, lines.empty() ? 1 : lines[0].number,
                  "expected Resource=<type>,<group>,<instance> first");
            return false;
        }
        if (lines.size() < 4 || (lines[1].text != "EQZT1###" && lines[1].text != "CQZT1###")) {
            Error(source.file, lines.size() > 1 ? lines[1].number : lines[0].number,
                  "expected the signature EQZT1### or CQZT1### after the resource line, then ParentCohort "
                  "and PropCount");
            return false;
        }
        source.signature = lines[1].text;
        source.cohort = source.signature[0] == 'C';
        if (source.key.mType != (source.cohort ? kExemplarCohortTypeID : kExemplarTypeID)) {
            Error(source.file, lines[0].number,
                  source.cohort ? "a cohort's type is 0x05342861" : "an exemplar's type is 0x6534284A");
            return false;
        }
        source.body.assign(lines.begin() + 2, lines.end());
        source.parentLine = source.body[0].number;
        if (!VXSplitEntry(source.body[0].text, name, value) || value.size() < 6 ||
            value.rfind("Key:{", 0) != 0 || value.back() != '}' ||
            !ParseKeyTriple(value.substr(5, value.size() - 6), source.parent)) {
            Error(source.file, source.body[0].number,
                  "expected ParentCohort=Key:{<group>,<instance>,<type>}");
            return false;
        }
        // The text form names the parent as group, instance, type.
        source.parent = Key(source.parent.mInstance, source.parent.mType, source.parent.mGroup);
        uint32 count = 0;
        if (!VXSplitEntry(source.body[1].text, name, value) || name != "PropCount" ||
            !VXParseNumber(value, count)) {
            Error(source.file, source.body[1].number, "expected PropCount=<number>");
            return false;
        }
        if (count != source.body.size() - 2) {
            Error(source.file, source.body[1].number,
                  "PropCount is " + std::to_string(count) + " but " + std::to_string(source.body.size() - 2) +
                      " property lines follow");
            return false;
        }
        // Values the game's reader would take as other values, and a property given twice (the
        // second would replace the first).
        bool sound = true;
        std::map<uint32, uint32> given; // property id -> line
        for (size_t i = 2; i < source.body.size(); ++i) {
            const tVXSourceLine& line = source.body[i];
            // A text value reaches the game as it stands, which reads it as UTF-8.
            if (VXFirstLineNotUTF8(line.text) != 0) {
                Error(source.file, line.number,
                      "the line is not UTF-8 text (is the file saved in another encoding?)");
                sound = false;
                continue;
            }
            if (!VXSplitEntry(line.text, name, value))
                continue; // the game's reader refuses the line, which is reported at packing
            const std::string why = VXCheckPropertyValue(value);
            if (!why.empty()) {
                Error(source.file, line.number, why);
                sound = false;
            }
            const uint32 id = JNConvertToUint32A(name.substr(0, name.find(':')).c_str());
            const auto [at, first] = given.emplace(id, line.number);
            if (!first) {
                Error(source.file, line.number,
                      "the property is given twice (also at line " + std::to_string(at->second) + ")");
                sound = false;
            }
        }
        if (!sound)
            return false;
        if (mExemplarKeys.count(source.key)) {
            Error(source.file, lines[0].number, "another source holds the same resource key");
            return false;
        }
        mExemplarKeys.insert(source.key);
        mExemplars.push_back(std::move(source));
        return true;
    }

    // The text record of the source with only its first `properties` property lines.
    static std::vector<uint8> TextRecord(const tExemplarSource& source, size_t properties) {
        std::string text = source.signature + "\r\n" + source.body[0].text + "\r\n";
        char count[32];
        std::snprintf(count, sizeof count, "PropCount=0x%08x\r\n", unsigned(properties));
        text += count;
        for (size_t i = 0; i < properties; ++i)
            text += source.body[2 + i].text + "\r\n";
        return std::vector<uint8>(text.begin(), text.end());
    }

    cJNAutoRefCount<cIKWPersistResource> ReadExemplar(const tExemplarSource& source, size_t properties) {
        cVXResExemplarFactoryBase& factory = source.cohort
                                                 ? static_cast<cVXResExemplarFactoryBase&>(*mCohorts)
                                                 : static_cast<cVXResExemplarFactoryBase&>(*mExemplarFactory);
        cJNAutoRefCount<cIKWPersistResource> resource;
        if (!factory.CreateInstance(source.key.mType, kIKWPersistResourceIID, resource.AsPPVoidParam()))
            return {};
        resource->SetKey(source.key);
        cJNAutoRefCount<cVXVectorRecord> record(
            new cVXVectorRecord(TextRecord(source, properties), source.key));
        if (!factory.SerialRead(*resource, *record))
            return {};
        return resource;
    }

    // Reads every exemplar source, parents before children, and makes its binary record.
    void PackExemplars(std::map<std::string, tRecords>& packs) {
        std::vector<const tExemplarSource*> pending;
        for (const tExemplarSource& s : mExemplars)
            pending.push_back(&s);
        std::set<Key> done;
        bool progress = true;
        while (!pending.empty() && progress) {
            progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                const tExemplarSource& s = **it;
                if (s.parent != Key() && !done.count(s.parent) && mExemplarKeys.count(s.parent)) {
                    ++it;
                    continue;
                }
                PackOne(s, packs);
                done.insert(s.key);
                it = pending.erase(it);
                progress = true;
            }
        }
        for (const tExemplarSource* s : pending)
            Error(s->file, s->parentLine, "the parent cohorts form a cycle");
    }

    void PackOne(const tExemplarSource& s, std::map<std::string, tRecords>& packs) {
        const size_t properties = s.body.size() - 2;
        cJNAutoRefCount<cIKWPersistResource> resource = ReadExemplar(s, properties);
        if (!resource) {
            // Find the first line that does not read: the header alone, then one property more
            // at a time.
            if (!ReadExemplar(s, 0)) {
                Error(s.file, s.parentLine, "the parent cohort is not among the sources");
                return;
            }
            size_t bad = 1;
            while (bad < properties && ReadExemplar(s, bad))
                ++bad;
            Error(s.file, s.body[1 + bad].number, "the property line does not parse");
            return;
        }
        cVXResExemplarFactoryBase& factory = s.cohort
                                                 ? static_cast<cVXResExemplarFactoryBase&>(*mCohorts)
                                                 : static_cast<cVXResExemplarFactoryBase&>(*mExemplarFactory);
        factory.SetWriteMode(false);
        cJNAutoRefCount<cVXVectorRecord> record(new cVXVectorRecord({}, s.key));
        if (!factory.SerialWrite(*resource, *record)) {
            Error(s.file, 0, "cannot be written as a binary record");
            return;
        }
        // A record that does not read back (a text longer than a string field is read with) would
        // be packed for the game to refuse.
        cJNAutoRefCount<cIKWPersistResource> check;
        cJNAutoRefCount<cVXVectorRecord> written(new cVXVectorRecord(record->Bytes(), s.key));
        if (!factory.CreateInstance(s.key.mType, kIKWPersistResourceIID, check.AsPPVoidParam()) || !check) {
            Error(s.file, 0, "cannot be written as a binary record");
            return;
        }
        check->SetKey(s.key);
        if (!factory.SerialRead(*check, *written)) {
            Error(s.file, 0,
                  "its binary record does not read back (is a text longer than " +
                      std::to_string(kKWPersistMaxStringFieldLength) + " bytes?)");
            return;
        }
        packs[s.pack][s.key] = record->Bytes();
        // Children read after this one find it in the manager's cache.
        mManager->RegisterResource(resource.get());
    }

    // ------------------------------------------------------------------------------------------
    // Records kept as they are (text resources such as ini files)

    void PackRecord(const fs::path& path, std::map<std::string, tRecords>& packs) {
        const std::string file = Relative(path, mSources);
        const fs::path folder = path.parent_path();
        if (folder.extension() != ".dat") {
            Error(file, 0, "records go into a folder named <packed file>.dat");
            return;
        }
        std::string bytes;
        if (!VXReadFileBytes(path, bytes)) {
            Error(file, 0, "cannot be read");
            return;
        }
        bytes.erase(0, VXByteOrderMarkLength(bytes)); // an editor's mark, before the first line
        const size_t end = bytes.find('\n');
        std::string first = bytes.substr(0, end);
        if (!first.empty() && first.back() == '\r')
            first.pop_back();
        const std::string prefix = "Resource=";
        Key key;
        if (first.rfind(prefix, 0) != 0 || !ParseKeyTriple(first.substr(prefix.size()), key)) {
            Error(file, 1, "expected Resource=<type>,<group>,<instance> first");
            return;
        }
        if (!mExemplarKeys.insert(key).second) {
            Error(file, 1, "another source names the same resource");
            return;
        }
        const std::string body = end == std::string::npos ? std::string() : bytes.substr(end + 1);
        packs[Relative(folder, mSources / "records")][key] = std::vector<uint8>(body.begin(), body.end());
    }

    // ------------------------------------------------------------------------------------------
    // Strings

    static bool Unescape(const std::string& in, std::string& out) {
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '\\') {
                out += in[i];
                continue;
            }
            if (++i >= in.size())
                return false;
            switch (in[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            case '#':
                out += '#';
                break;
            default:
                return false;
            }
        }
        return true;
    }

    void PackStrings(const fs::path& path, const fs::path& dataFolder,
                     std::map<std::string, tRecords>& packs) {
        const std::string file = Relative(path, mSources);
        std::vector<tVXSourceLine> lines;
        if (!VXReadSourceLines(path.string(), lines)) {
            Error(file, 0, "cannot be read");
            return;
        }
        const std::string language = path.stem().string();
        uint32 languageId = 0;
        bool neutral = false, haveGroup = false;
        uint32 group = 0;
        std::map<Key, std::pair<std::string, uint32>> texts; // the text and its line
        for (const tVXSourceLine& line : lines) {
            std::string name, value;
            // The game reads its texts as UTF-8, and cuts one at the first bytes that are not.
            if (VXFirstLineNotUTF8(line.text) != 0) {
                Error(file, line.number,
                      "the line is not UTF-8 text (is the file saved in another encoding?)");
                return;
            }
            if (line.text.front() == '[') {
                if (line.text.back() != ']' ||
                    !VXParseNumber(line.text.substr(1, line.text.size() - 2), group)) {
                    Error(file, line.number, "expected [<group>]");
                    return;
                }
                haveGroup = true;
            } else if (!VXSplitEntry(line.text, name, value)) {
                Error(file, line.number, "expected <instance>=<text>");
                return;
            } else if (!haveGroup && name == "Language") {
                const sJNLanguageRecord* row = nullptr;
                if (!VXParseNumber(value, languageId) || (row = JNGetLanguageRecord(languageId)) == nullptr) {
                    Error(file, line.number,
                          "expected Language=<language id from 1 to " + std::to_string(kJNLanguageCount) +
                              ">");
                    return;
                }
                // The game finds a language's texts in the folder of its name in the language table
                // (letter case counting), and the file's name is the folder's.
                if (language != row->directoryName) {
                    Error(file, line.number,
                          "the table of language " + std::to_string(languageId) + " (" + row->englishName +
                              ") goes into the file " + row->directoryName +
                              ".strings: the game reads that language from the folder \"" +
                              row->directoryName + "\"");
                    return;
                }
            } else if (!haveGroup && name == "Neutral") {
                if (value != "yes" && value != "no") {
                    Error(file, line.number, "expected Neutral=yes or Neutral=no");
                    return;
                }
                neutral = value == "yes";
            } else {
                uint32 instance = 0;
                std::string text;
                if (!haveGroup || !VXParseNumber(name, instance)) {
                    Error(file, line.number, "expected <instance>=<text> inside a [<group>] section");
                    return;
                }
                if (!Unescape(value, text)) {
                    Error(file, line.number, "unknown escape; the escapes are \\n \\t \\\\ \\#");
                    return;
                }
                // A longer text is written but never read back: the game would show nothing.
                if (text.size() > kKWPersistMaxStringFieldLength) {
                    Error(file, line.number,
                          "the text is longer than the " + std::to_string(kKWPersistMaxStringFieldLength) +
                              " bytes a string record is read back with");
                    return;
                }
                if (!texts.emplace(Key(kStringType, group, instance), std::make_pair(text, line.number)).second) {
                    Error(file, line.number, "the instance appears twice in the group");
                    return;
                }
            }
        }
        if (languageId == 0) {
            Error(file, 1, "the table needs Language=<id>");
            return;
        }
        auto record = [](const std::string& text) {
            cJNAutoRefCount<cVXVectorRecord> r(new cVXVectorRecord());
            r->SetFieldString(cJNString(text.c_str(), uint32(text.size())));
            return r->Bytes();
        };
        // Two tables of one packed file (the same language in two folders, or two tables that both
        // give the language-neutral copy) would have the later one's text replace the earlier's.
        tRecords& own = packs[language + "/Strings " + language + ".dat"];
        tRecords* shared = neutral ? &packs["Strings.dat"] : nullptr;
        for (const auto& [key, entry] : texts) {
            const auto& [text, number] = entry;
            const Key ownKey(key.mType, key.mGroup + languageId, key.mInstance);
            if (own.count(ownKey) != 0 || (shared != nullptr && shared->count(key) != 0)) {
                Error(file, number, "another string table of the same packed file has this instance in the group");
                continue;
            }
            own[ownKey] = record(text);
            if (shared != nullptr)
                (*shared)[key] = record(text);
        }
        (void)dataFolder;
    }

    bool Run(const fs::path& dataFolder, const fs::path& besideFolder, const fs::path& dependencyFile,
             const fs::path& dependencyTarget) {
        // A mistyped path would pack nothing and then remove every file the last run made.
        std::error_code ec;
        if (!fs::is_directory(mSources, ec)) {
            Error("", 0, "is no folder of sources");
            return false;
        }
        CheckKindsOfSources();
        mManager = new cKWPersistResourceManager;
        mManager->AddRef();
        mExemplarFactory = new cVXResExemplarFactory;
        mCohorts = new cVXResExemplarCohortFactory;
        mManager->RegisterObjectFactory(0x453429B3, kExemplarTypeID, mExemplarFactory);
        mManager->RegisterObjectFactory(0x053429C8, kExemplarCohortTypeID, mCohorts);
        cIKWPersistResourceManager* previous = QP::spRM;
        QP::spRM = mManager;

        std::map<std::string, tRecords> packs;
        for (const fs::path& path : FilesUnder(mSources / "exemplars", ".exemplar")) {
            const fs::path folder = path.parent_path();
            if (folder.extension() != ".dat") {
                Error(Relative(path, mSources), 0, "exemplars go into a folder named <packed file>.dat");
                continue;
            }
            LoadExemplar(path, Relative(folder, mSources / "exemplars"));
        }
        PackExemplars(packs);
        for (const fs::path& path : FilesUnder(mSources / "records", ".record"))
            PackRecord(path, packs);
        for (const fs::path& path : FilesUnder(mSources / "strings", ".strings"))
            PackStrings(path, dataFolder, packs);
        PackSkin(packs);
        PackCursors(packs);
        PackLightMaps(packs);
        PackUIScripts(packs);
        PackStarterModels(packs);
        PackTerrainTextures(packs);
        CheckImageReferences(packs);
        CheckEachResourceInOnePack(packs);

        QP::spRM = previous;
        mManager->Release();
        CheckGraphicsRules();
        std::vector<tVXFontRecord> fonts;
        VXMakeFontRecords(mSources, fonts, mErrors);
        std::vector<tVXShapeFile> shapes;
        VXMakeShapeFiles(mSources, shapes, mErrors);
        if (!mErrors.empty())
            return false;

        std::vector<std::string> made;
        // Each file of the data folder comes from one source; a second one would replace the first
        // without a word.
        std::set<std::string> claimed;
        auto claim = [&](const std::string& name, const std::string& source) {
            if (claimed.insert(name).second)
                return true;
            Error(source, 0, "makes the file \"" + name + "\", which another source makes too");
            return false;
        };
        cKWDBPFStore::SetClock(&FixedClock);
        for (const auto& [name, records] : packs) {
            claim(name, name);
            if (!WritePacked(dataFolder / name, records))
                Error(name, 0, "the packed file cannot be written");
            made.push_back(name);
        }
        cKWDBPFStore::SetClock(nullptr);
        // The files beside the program are the game's to write (its ini file keeps the player's
        // settings): a source is copied there only where no file is, or over the one the last run
        // copied, unchanged since. Over a file the game wrote, or one no note tells of, it is not.
        std::map<std::string, std::string> besideCopies = ReadBesideCopies(dataFolder);
        std::map<std::string, std::string> besideNow;
        auto copy = [&](const fs::path& root, const fs::path& target, const std::string& prefix) {
            const bool beside = prefix == kBesidePrefix;
            for (const fs::path& path : FilesUnder(root)) {
                const std::string relative = Relative(path, root);
                if (!claim(prefix + relative, Relative(path, mSources)))
                    continue;
                made.push_back(prefix + relative);
                std::string bytes;
                if (!VXReadFileBytes(path, bytes)) {
                    Error(Relative(path, mSources), 0, "cannot be read");
                    continue;
                }
                std::string last;
                if (beside) {
                    const fs::path to = target / relative;
                    last = besideCopies[relative]; // empty when no note tells of it
                    // Anything else than a file in the way (a folder) fails the copy, as in the
                    // data folder.
                    std::error_code ec;
                    if (fs::is_regular_file(to, ec)) {
                        std::string there;
                        const bool read = VXReadFileBytes(to, there);
                        if (read && there == bytes) {
                            besideNow[relative] = HashText(bytes);
                            continue; // as the source has it already
                        }
                        if (!read || last.empty() || HashText(there) != last) {
                            if (!last.empty())
                                besideNow[relative] = last;
                            continue; // the game's file
                        }
                    }
                    besideNow[relative] = HashText(bytes);
                }
                if (!WriteAtomically(target / relative, bytes.data(), bytes.size())) {
                    Error(Relative(path, mSources), 0, "cannot be copied");
                    if (beside && !last.empty())
                        besideNow[relative] = last; // the last copy is still the one there
                    else if (beside)
                        besideNow.erase(relative);
                }
            }
        };
        for (const tVXFontRecord& font : fonts) {
            if (!claim(font.name, font.name))
                continue;
            if (!WriteAtomically(dataFolder / font.name, font.bytes.data(), font.bytes.size()))
                Error(font.name, 0, "the font record cannot be written");
            made.push_back(font.name);
        }
        for (const tVXShapeFile& shape : shapes) {
            if (!claim(shape.name, shape.name))
                continue;
            if (!WriteAtomically(dataFolder / shape.name, shape.bytes.data(), shape.bytes.size()))
                Error(shape.name, 0, "the shape file cannot be written");
            made.push_back(shape.name);
        }
        copy(mSources / "data_folder", dataFolder, "");
        copy(mSources / "beside_program", besideFolder, kBesidePrefix);
        WriteBesideCopies(dataFolder, besideNow);
        RemoveStale(dataFolder, besideFolder, made, besideCopies);
        if (mErrors.empty() && !dependencyFile.empty())
            WriteDependencies(dependencyFile, dependencyTarget, dataFolder, fonts, made);
        return mErrors.empty();
    }

    // Names a path in a dependency file: spaces, "#" and "$" escaped as make and ninja read them.
    static bool DependencyName(const fs::path& path, std::string& out) {
        for (const char c : path.string()) {
            if (c == '\n' || c == '\r')
                return false;
            if (c == ' ' || c == '#')
                out += '\\';
            else if (c == '$')
                out += '$';
            out += c;
        }
        return true;
    }

    // What this run read, as a make rule of `target`: every folder and file of the sources (a
    // folder changes when a source in it is added, removed or renamed), every font file the font
    // lists name, which lie outside the sources, and every file this run made in the data folder
    // with the list of them, so that one of them removed (the whole data folder, say) is made
    // again. The files beside the program are left out: the game writes its own settings into its
    // ini file there, and a build after that would pack again and put the source's copy back.
    void WriteDependencies(const fs::path& dependencyFile, const fs::path& target, const fs::path& dataFolder,
                           const std::vector<tVXFontRecord>& fonts, const std::vector<std::string>& made) {
        fs::path root = fs::absolute(mSources).lexically_normal();
        if (!root.has_filename()) // "data/" names the folder "data"
            root = root.parent_path();
        std::vector<fs::path> inputs{root};
        std::error_code ec;
        fs::recursive_directory_iterator it(inputs[0], ec);
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
            inputs.push_back(it->path());
        if (ec) {
            Error("", 0, "cannot be listed for the dependency file (" + ec.message() + ")");
            return;
        }
        for (const tVXFontRecord& font : fonts)
            inputs.push_back(fs::absolute(font.source));
        inputs.push_back(fs::absolute(dataFolder / kManifestName));
        for (const std::string& name : made)
            if (name.rfind(kBesidePrefix, 0) != 0)
                inputs.push_back(fs::absolute(dataFolder / name));
        std::string text;
        if (!DependencyName(fs::absolute(target), text)) {
            Error("", 0,
                  "the dependency file's target holds a line break, which a dependency file cannot name");
            return;
        }
        text += ":";
        for (const fs::path& input : inputs) {
            text += " \\\n  ";
            if (!DependencyName(input, text)) {
                Error(Relative(input, mSources), 0,
                      "the name holds a line break, which a dependency file cannot name");
                return;
            }
        }
        text += "\n";
        if (!WriteAtomically(dependencyFile, text.data(), text.size()))
            Error("", 0, "the dependency file " + dependencyFile.string() + " cannot be written");
    }

    // The starter models and their textures, generated from their descriptions.
    void PackStarterModels(std::map<std::string, tRecords>& packs) {
        std::vector<tVXPackedRecord> records;
        VXMakeStarterModels(mSources, records, mErrors);
        for (tVXPackedRecord& record : records)
            packs[kVXStarterModelFile][Key(record.type, record.group, record.instance)] = std::move(record.bytes);
    }

    // The starter ground, water and ripple textures, generated from their descriptions.
    void PackTerrainTextures(std::map<std::string, tRecords>& packs) {
        std::vector<tVXPackedRecord> records;
        VXMakeTerrainTextures(mSources, records, mErrors);
        for (tVXPackedRecord& record : records)
            packs[kVXTerrainTextureFile][Key(record.type, record.group, record.instance)] = std::move(record.bytes);
    }

    // The cursors: every bitmap of the descriptions as a cursor file, in each cursor type's group.
    void PackCursors(std::map<std::string, tRecords>& packs) {
        std::vector<tVXSkinBitmap> cursors;
        for (const fs::path& path : FilesUnder(mSources / "cursors", ".cursors"))
            VXPaintSkin(path, Relative(path, mSources), cursors, mErrors);
        for (const tVXSkinBitmap& cursor : cursors) {
            std::vector<uint8> file;
            if (!VXEncodeCursorFile(cursor, file)) {
                Error("cursors", 0, "the cursor " + cursor.name + " is not 32 x 32 pixels");
                continue;
            }
            for (uint32 group : kVXCursorGroups)
                packs["Cursors.dat"][Key(kVXCursorRecordType, group, cursor.instance)] = file;
        }
    }

    // The starter control skin: every bitmap of the descriptions as a PNG image resource.
    void PackSkin(std::map<std::string, tRecords>& packs) {
        std::vector<tVXSkinBitmap> bitmaps;
        for (const fs::path& path : FilesUnder(mSources / "skin", ".skin"))
            VXPaintSkin(path, Relative(path, mSources), bitmaps, mErrors);
        for (const tVXSkinBitmap& bitmap : bitmaps) {
            std::vector<uint8> png;
            if (!VXEncodeSkinPng(bitmap, png)) {
                Error("skin", 0, "the bitmap " + bitmap.name + " cannot be encoded");
                continue;
            }
            packs["Skin.dat"][Key(kVXSkinImageType, bitmap.group, bitmap.instance)] = std::move(png);
        }
    }

    // The lighting's colour maps, computed from their descriptions, as PNG image resources.
    void PackLightMaps(std::map<std::string, tRecords>& packs) {
        std::vector<tVXSkinBitmap> maps;
        for (const fs::path& path : FilesUnder(mSources / "lighting", ".lighting"))
            VXMakeLightMaps(path, Relative(path, mSources), maps, mErrors);
        for (const tVXSkinBitmap& map : maps) {
            std::vector<uint8> png;
            if (!VXEncodeSkinPng(map, png)) {
                Error("lighting", 0, "the map " + map.name + " cannot be encoded");
                continue;
            }
            packs[kVXLightMapFile][Key(kVXSkinImageType, map.group, map.instance)] = std::move(png);
        }
    }

    // UI scripts ("ui/<instance> <name>.ui", type 0 in the group of the game's screens and dialogs)
    // and key accelerator tables ("ui/<instance> <name>.accel"), packed as they stand (less the "#"
    // lines that open the file) into "UI.dat".
    void PackUIScripts(std::map<std::string, tRecords>& packs) {
        PackUIRecords(packs, ".ui", 0, kVXUIScriptGroup);
        PackUIRecords(packs, ".accel", kVXAcceleratorType, kVXAcceleratorGroup);
    }
    void PackUIRecords(std::map<std::string, tRecords>& packs, const std::string& extension, uint32 type,
                       uint32 group) {
        for (const fs::path& path : FilesUnder(mSources / "ui", extension)) {
            const std::string file = Relative(path, mSources);
            const std::string stem = path.stem().string();
            uint32 instance = 0;
            if (!VXParseNumber(stem.substr(0, stem.find(' ')), instance) || instance == 0) {
                Error(file, 0, "the file name begins with the record's instance, e.g. \"0x8AA9AA14 splash.ui\"");
                continue;
            }
            std::string bytes;
            if (!VXReadFileBytes(path, bytes)) {
                Error(file, 0, "cannot be read");
                continue;
            }
            size_t start = VXByteOrderMarkLength(bytes); // an editor's mark is not packed
            uint32 opening = 0; // the "#" lines
            while (start < bytes.size() && bytes[start] == '#') {
                const size_t end = bytes.find('\n', start);
                start = end == std::string::npos ? bytes.size() : end + 1;
                ++opening;
            }
            const std::string body = bytes.substr(start);
            if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
                Error(file, 0, "holds nothing after its opening \"#\" lines");
                continue;
            }
            // The game reads the captions as UTF-8, and cuts one at the first bytes that are not.
            if (const uint32 bad = VXFirstLineNotUTF8(body)) {
                Error(file, opening + bad,
                      "the line is not UTF-8 text (is the file saved in another encoding?)");
                continue;
            }
            const Key key(type, group, instance);
            tRecords& records = packs["UI.dat"];
            if (records.count(key) != 0) {
                Error(file, 0, "another file of the same kind has the same instance");
                continue;
            }
            records[key] = std::vector<uint8>(body.begin(), body.end());
            if (type == 0)
                NoteImageReferences(file, opening, body);
        }
    }

    // A picture a UI script names ("image={<group>,<instance>}", hexadecimal as the game reads it),
    // with where it is named.
    struct tImageReference {
        std::string file;
        uint32 line;
        Key key;
    };
    void NoteImageReferences(const std::string& file, uint32 opening, const std::string& body) {
        const std::string word = "image={";
        for (size_t at = body.find(word); at != std::string::npos; at = body.find(word, at + 1)) {
            if (at > 0 && !std::isspace(static_cast<unsigned char>(body[at - 1])))
                continue; // part of a longer word
            unsigned group = 0, instance = 0;
            char close = 0;
            if (std::sscanf(body.c_str() + at + word.size(), "%x ,%x %c", &group, &instance, &close) != 3 ||
                close != '}')
                continue; // the game's reader takes no picture from it either
            const uint32 line = opening + uint32(std::count(body.begin(), body.begin() + long(at), '\n')) + 1;
            mImageReferences.push_back({file, line, Key(kVXSkinImageType, group, instance)});
        }
    }

    // Every entry of the sources folder is a folder of one kind of source the packer reads (hidden
    // ones aside): a mistyped one ("model" for "models") would be left out without a word.
    void CheckKindsOfSources() {
        static const std::set<std::string> kKinds = {"beside_program", "cursors", "data_folder", "exemplars", "fonts",
                                                     "lighting",       "models",      "records",   "shapes",
                                                     "skin",           "strings",     "terrain",   "ui"};
        std::error_code ec;
        std::vector<std::string> unknown;
        for (fs::directory_iterator it(mSources, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name[0] != '.' && (kKinds.count(name) == 0 || !it->is_directory(ec)))
                unknown.push_back(name);
        }
        std::sort(unknown.begin(), unknown.end());
        for (const std::string& name : unknown)
            Error(
                name, 0,
                "is no folder of a kind of source: beside_program, cursors, data_folder, exemplars, fonts, lighting, "
                "models, records, shapes, skin, strings, terrain or ui");
    }

    // A resource in two packed files (a skin bitmap and a light map of one key, say): which one the
    // game reads would depend on the order it registers the files in.
    void CheckEachResourceInOnePack(const std::map<std::string, tRecords>& packs) {
        std::map<Key, std::string> packedIn;
        for (const auto& [name, records] : packs)
            for (const auto& [key, bytes] : records) {
                const auto [at, first] = packedIn.emplace(key, name);
                if (first)
                    continue;
                char text[48];
                std::snprintf(text, sizeof text, "{%08X,%08X,%08X}", unsigned(key.mType),
                              unsigned(key.mGroup), unsigned(key.mInstance));
                Error(name, 0,
                      std::string("holds the resource ") + text + ", which " + at->second + " holds too");
            }
    }

    // A UI script that names a picture the data does not hold would show nothing in its place.
    void CheckImageReferences(const std::map<std::string, tRecords>& packs) {
        for (const tImageReference& reference : mImageReferences) {
            bool found = false;
            for (const auto& [name, records] : packs)
                found |= records.count(reference.key) != 0;
            if (!found) {
                char key[40];
                std::snprintf(key, sizeof key, "{%08X,%08X}", unsigned(reference.key.mGroup),
                              unsigned(reference.key.mInstance));
                Error(reference.file, reference.line,
                      std::string("the picture ") + key + " is made by no source (skin or lighting)");
            }
        }
    }

    // Parses the graphics rules as the game does; the parser's message names the file and line.
    void CheckGraphicsRules() {
        const fs::path folder = mSources / "data_folder";
        // One that cannot be looked up is reported where the data folder is copied.
        std::error_code ec;
        if (!fs::exists(folder / kVX9GraphicsRulesFileName, ec))
            return;
        // The file parser is made through the object model, which the framework sets up.
        std::unique_ptr<cKWFramework> framework;
        if (!JNGetFramework()) {
            framework = std::make_unique<cKWFramework>();
            cKWFramework::sSetFrameWork(framework.get());
        }
        JNGetCOMDllDirector()->AddDirector(GetVX9ResourceLibCOMDirector());
        VX9RegisterRulesClasses();
        // Render properties that know no names: the packer reads the rules without the renderer,
        // so a "property" line of the graphics rules cannot be checked and is reported.
        cJNAutoRefCount<cVX9NameOnlyRenderProperties> properties(new cVX9NameOnlyRenderProperties);
        cVX9GraphicsRulesReader manager;
        manager.SetDataDirectory(cJNString((folder.string() + "/").c_str()));
        // No user folder: the options file is optional and not part of the data.
        manager.SetUserDataDirectory(cJNString((folder.string() + "/.no-user-folder/").c_str()));
        manager.SetAdapterIds(0, 0);
        manager.SetRenderProperties(properties);
        if (!manager.ReadRules())
            Error(Relative(folder / kVX9GraphicsRulesFileName, mSources), 0, manager.ErrorText().str());
        if (framework)
            cKWFramework::sSetFrameWork(nullptr);
    }

    // The note of what the last runs copied beside the program, by name: the hash of the bytes.
    static std::map<std::string, std::string> ReadBesideCopies(const fs::path& dataFolder) {
        std::map<std::string, std::string> copies;
        std::ifstream in(dataFolder / kBesideCopiesName);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 17 && line[16] == ' ')
                copies[line.substr(17)] = line.substr(0, 16);
        return copies;
    }
    static bool IsOwnBesideCopy(const fs::path& path, const std::map<std::string, std::string>& copies,
                                const std::string& name) {
        const auto copy = copies.find(name);
        if (copy == copies.end())
            return true;
        std::error_code ec;
        std::string there;
        return fs::symlink_status(path, ec).type() == fs::file_type::regular && VXReadFileBytes(path, there) &&
               HashText(there) == copy->second;
    }
    void WriteBesideCopies(const fs::path& dataFolder, const std::map<std::string, std::string>& copies) {
        std::error_code ec;
        if (copies.empty()) {
            fs::remove(dataFolder / kBesideCopiesName, ec);
            return;
        }
        std::string text;
        for (const auto& [name, hash] : copies)
            if (name.find('\n') == std::string::npos)
                text += hash + " " + name + "\n";
        if (!WriteAtomically(dataFolder / kBesideCopiesName, text.data(), text.size()))
            Error(kBesideCopiesName, 0, "cannot be written");
    }

    // Removes what an earlier run made and this one did not, then records what this run made.
    // A file beside the program that the note of the last copies (`besideCopies`) tells of goes only
    // while it is as that run copied it: one the game wrote over the copy is the player's. (A run
    // before there was a note left none: its files go as they did.)
    void RemoveStale(const fs::path& dataFolder, const fs::path& besideFolder, std::vector<std::string> made,
                     const std::map<std::string, std::string>& besideCopies) {
        std::sort(made.begin(), made.end());
        std::ifstream old(dataFolder / kManifestName);
        std::string line;
        std::error_code ec;
        // The folders this run and the earlier ones wrote in, by the names they hold in the list.
        // The data folder itself always: the list is written there.
        std::set<std::string> folders = {""};
        auto noteFolder = [&](const std::string& listed) {
            const size_t start =
                listed.rfind(kBesidePrefix, 0) == 0 ? std::char_traits<char>::length(kBesidePrefix) : 0;
            const size_t slash = listed.rfind('/');
            folders.insert(listed.substr(0, slash == std::string::npos || slash < start ? start : slash + 1));
        };
        for (const std::string& name : made)
            noteFolder(name);
        while (std::getline(old, line)) {
            if (line.empty() || std::binary_search(made.begin(), made.end(), line))
                continue;
            // Only a name inside the folder is removed: the list is a file, and an absolute path
            // or a step up in it would reach files the packer never made.
            const bool beside = line.rfind(kBesidePrefix, 0) == 0;
            const fs::path name = beside ? line.substr(std::char_traits<char>::length(kBesidePrefix)) : line;
            if (name.is_relative() && name.string().find("..") == std::string::npos) {
                if (beside && !IsOwnBesideCopy(besideFolder / name, besideCopies, name.string()))
                    continue;
                fs::remove((beside ? besideFolder : dataFolder) / name, ec);
                noteFolder(line);
            }
        }
        // A run that was killed while writing left its temporary copy beside the target; when that
        // target is no longer made, no later write takes the copy away. Every "*.packing" file in
        // the folders the packer writes is such a copy, unless a source makes that very name.
        const std::string suffix = kTemporarySuffix;
        for (const std::string& folder : folders) {
            const bool beside = folder.rfind(kBesidePrefix, 0) == 0;
            const std::string relative = beside ? folder.substr(std::char_traits<char>::length(kBesidePrefix)) : folder;
            std::vector<fs::path> stale;
            std::error_code kind;
            for (fs::directory_iterator entry((beside ? besideFolder : dataFolder) / relative, ec), end;
                 !ec && entry != end; entry.increment(ec)) {
                const std::string file = entry->path().filename().string();
                if (file.size() > suffix.size() &&
                    file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                    entry->symlink_status(kind).type() == fs::file_type::regular &&
                    !std::binary_search(made.begin(), made.end(), folder + file))
                    stale.push_back(entry->path());
            }
            for (const fs::path& path : stale)
                fs::remove(path, ec);
        }
        std::string manifest;
        for (const std::string& name : made)
            manifest += name + "\n";
        if (!WriteAtomically(dataFolder / kManifestName, manifest.data(), manifest.size()))
            Error(kManifestName, 0, "cannot be written");
    }

private:
    fs::path mSources;
    std::vector<tVXPackError>& mErrors;
    std::vector<tExemplarSource> mExemplars;
    std::set<Key> mExemplarKeys;
    std::vector<tImageReference> mImageReferences;
    cKWPersistResourceManager* mManager = nullptr;
    cVXResExemplarFactory* mExemplarFactory = nullptr;
    cVXResExemplarCohortFactory* mCohorts = nullptr;
};

} // namespace

std::string VXPackErrorText(const std::string& sources, const tVXPackError& error) {
    std::string text = sources;
    if (!error.file.empty())
        text += (text.empty() || text.back() == '/' ? "" : "/") + error.file;
    if (!error.file.empty() && error.line > 0)
        text += ":" + std::to_string(error.line);
    return text + ": error: " + error.message;
}

bool VXPackDataFolder(const std::string& sources, const std::string& dataFolder,
                      const std::string& besideFolder, std::vector<tVXPackError>& errors,
                      const std::string& dependencyFile, const std::string& dependencyTarget) {
    cPacker packer(fs::path(sources), errors);
    return packer.Run(fs::path(dataFolder), fs::path(besideFolder), fs::path(dependencyFile),
                      fs::path(dependencyTarget)) &&
           errors.empty();
}
