// Directory listing and file search: the low-level search (JNFileFindFirst/Next/Finish), the
// directory lister cJNDirectory with its name filter and string-list forms, and the directory
// operations built on them.
#pragma once

#include <list>
#include <vector>

#include "util/text/jn_string.h"

inline constexpr const char* SZ_CURRENT_DIR_NAME = ".";
inline constexpr const char* SZ_PARENT_DIR_NAME = "..";
inline constexpr const char* SZ_DEFAULT_FILTER = "*";

// One running search. Patterns use the shell's wildcards with letter case ignored.
struct JNFileFindData {
    cJNString name;           // the entry found last, without its directory
    bool isDirectory = false; // for that entry (symbolic links are followed)
    cJNString pattern;        // the name pattern being matched

    // Search state.
    cJNString directory;    // the folder searched, ending in '/'
    void* handle = nullptr; // the open folder (a platform::cFolderReader)
};

// Starts a search for "folder/pattern" ("./" when the text has no '/'). Returns the search
// positioned on the first match, or null when the folder cannot be opened or nothing matches.
JNFileFindData* JNFileFindFirst(const cJNString& pattern);
// Moves to the next match; false when there is none. An entry whose status cannot be read (a
// dangling symbolic link, an entry removed meanwhile) is skipped.
bool JNFileFindNext(JNFileFindData* data);
// Closes the folder and frees the search; null is allowed.
void JNFileFindFinish(JNFileFindData* data);

// Looks for an entry of the folder of `path` whose name equals the last component of `path` with
// letter case ignored (ASCII); names in data written for the original program may differ in case
// from the files on disk. An exact match is preferred; otherwise the first match in byte order.
// True with the full path of the entry in `found`.
bool JNFindPathIgnoringCase(const cJNString& path, cJNString& found);

class cJNDirectory;

class cJNDirectoryEntry {
public:
    enum : uint32 { kTypeUnset = 0, kTypeDirectory = 4, kTypeFile = 8 };

    cJNDirectoryEntry() = default;
    cJNDirectoryEntry(cJNDirectory* owner, const cJNString& name, uint32 type)
        : mpOwner(owner), mName(name), mType(type) {}

    cJNDirectory* Owner() const { return mpOwner; }
    const cJNString& Name() const { return mName; }
    uint32 Type() const { return mType; }
    bool IsDirectory() const { return mType == kTypeDirectory; }

private:
    cJNDirectory* mpOwner = nullptr;
    cJNString mName;
    uint32 mType = kTypeUnset;
};

class cJNDirectory {
public:
    // Flags of the string-list readers.
    enum : uint32 {
        kIncludeCurrent = 1,
        kIncludeParent = 2,
        kIncludeDirectories = 4,
        kIncludeFiles = 8,
    };

    // An empty path means the root; a missing trailing '/' is added.
    explicit cJNDirectory(const cJNString& path, bool readNow = false, bool includeParent = false,
                          bool includeCurrent = false);

    cJNString GetPath() const { return mPath; }
    uint32 GetDirectoryEntryCount() const { return mEntryCount; }
    // Null when n is not below the count. Valid until the list is read again.
    cJNDirectoryEntry* GetNthEntry(uint32 n);

    // Reads the entries matching the filter; false (and an empty list) when nothing matched or the
    // folder cannot be read.
    bool ReadDirectoryEntries();
    bool ChangeDirectory(const cJNString& path, bool reread);
    void SetNewDirectoryEntryFilter(const cJNString& filter, bool reread);
    const cJNString& GetFilter() const { return mFilter; }

    // Appends matching names (no paths) to the list, which is not emptied first.
    bool ReadDirectorySpecificEntriesIntoStringList(std::list<cJNString>& out, uint32 flags);
    bool ReadDirectoryFileEntriesIntoStringList(std::list<cJNString>& out);
    bool ReadDirectoryDirectoryEntriesIntoStringList(std::list<cJNString>& out, uint32 flags);
    // Appends path + name of every file matching the filter below `path`, at any depth, and of the
    // files in `path` itself when includeTopLevel is set: the files of a folder by name (byte
    // order), then each of its subfolders by name in turn. Each folder is visited once, so linked
    // folders that lead back up do not loop. A subfolder that is a link to a folder outside `path`
    // is not entered (the listing stays within the tree it was asked for); its path goes to
    // `outside` when that is given. Nor is a folder more than kMaxTreeDepth folders below `path`,
    // whose path goes to `tooDeep`. The lister is left on the last folder visited.
    bool ReadDirectoryFileEntriesIntoStringListRecursive(const cJNString& path, std::list<cJNString>& out,
                                                         bool includeTopLevel,
                                                         std::list<cJNString>* outside = nullptr,
                                                         std::list<cJNString>* tooDeep = nullptr);
    // How deep a tree walk goes below its folder. Every step down costs a step more for each path
    // the system resolves below it; no folder tree anybody lays out by hand comes near this.
    static constexpr uint32 kMaxTreeDepth = 64;

    // Whether an entry of exactly that name (case counts) is in the list.
    bool DoesDirectoryListContainEntry(const cJNString& name) const;

    static bool DoesDirectoryExist(const cJNString& path);
    static bool DoesAnyEntryExistThatMatchesPattern(const cJNString& pattern);
    // Creates every missing folder of the path. On failure the folders this call created are
    // removed again, deepest first, and the result is false.
    static bool CreateDirectoryA(const cJNString& path);
    // Removes an empty folder. The flag has no effect.
    static bool RemoveDirectoryA(const cJNString& path, bool recursive = false);
    // The last component (with its '/') and everything before it (with its '/').
    static bool SplitDirectoryPath(const cJNString& path, cJNString& last, cJNString& parent);
    // Ascending byte order; letter case counts.
    static void AlphabetizeEntryList(std::list<cJNString>& list);

private:
    struct FolderId;
    struct TreeWalk;
    bool CollectRecursive(const cJNString& path, std::list<cJNString>& out, bool includeFiles, TreeWalk& walk);

    std::vector<cJNDirectoryEntry> mEntries;
    uint32 mEntryCount = 0;
    cJNString mPath;
    cJNString mFilter{SZ_DEFAULT_FILTER};
    bool mIncludeParent = false;
    bool mIncludeCurrent = false;
};
