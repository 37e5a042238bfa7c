// Feeds the lines of text files to a command parser. Each file is read line by line; block
// comments ("#<" ... "#>") are removed, "include" and "sinclude" lines are replaced by the lines
// of the named file, and every other line goes to the parser's ParseCommand. A parse error becomes
// a message with the file name and line number (" at name:line", innermost file first), kept as
// the error text; errors never leave ParseFiles. By default the first failing line ends its file;
// with a line-error handler set, the handler gets that message and the file goes on with its next
// line (a missing required file still fails the run). A line longer than the text reader takes at
// once (cJNTextFile::kDefaultMaxLineLength bytes of the file) is such a failing line, wherever it
// stands: none of it is parsed.
//
// Includes come from files that players and plug-ins edit, so they are bounded: a relative name is
// taken against the including file's folder (backslashes read as '/', letter case retried), an
// include chain is at most kMaxIncludeDepth files deep and never opens the same file twice, a run
// opens at most kMaxIncludedFilesPerRun included files and reads at most kMaxIncludedLinesPerRun
// lines from them (files that include each other many times over would otherwise multiply without
// end), and, when include roots are set, an included file must lie inside one of them (none when
// none of them resolved).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/messages/kw_message2.h"
#include "ground/kw_unknown.h"
#include "util/text/jn_string.h"

class cIKWPersistDirectoryWatcher;

namespace nVXRes {

class cICommandParser;

inline constexpr uint32 kIFileParserIID = 0x1CF94583;
inline constexpr uint32 kFileParserCLSID = 0x5CF9459A;

inline constexpr const char kIncludeFileToken[] = "include";
inline constexpr const char kSilentIncludeFileToken[] = "sinclude";
inline constexpr const char kBeginCommentToken[] = "#<";
inline constexpr const char kEndCommentToken[] = "#>";
inline constexpr const char kSeparators[] = "\\/";

inline constexpr uint32 kMaxIncludeDepth = 16;
inline constexpr uint32 kMaxIncludedFilesPerRun = 4096;
inline constexpr uint32 kMaxIncludedLinesPerRun = 1u << 20;

// AddInputFilePath flags.
enum : uint16 { kInputFileRequired = 1, kInputFileWatched = 2 };

class cIFileParser : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void SetParser(cICommandParser* parser) = 0;
    virtual void AddInputFilePath(const char* path, uint16 flags) = 0;
    virtual bool ParseFiles() = 0;
    virtual bool ParseFiles(int first, int count) = 0;
    virtual void SetParseFilesModified(bool modified) = 0;
    virtual const char* ErrorString() const = 0;
    virtual cICommandParser* Parser() const = 0;
    virtual int NumInputFiles() const = 0;
    virtual const char* InputFilePath(int i) const = 0;
    virtual bool ParseFilesModified() const = 0;
    // Confines included files to these folders (and their subfolders). With none set, an include
    // may name any readable file; once one is set, even one that cannot be resolved, only files
    // inside the resolved ones are included. The top-level input files are not affected.
    virtual void AddIncludeRoot(const char* directory) = 0;
    // With a handler, a line that fails is reported to it (the message ends " at name:line") and
    // parsing goes on with the next line; an empty handler restores stopping at the first failure.
    // `refused` is null for a line the parser was given; for one refused before it (too long to
    // take, or an include that failed) it is what was read of the line, so that a handler can tell
    // the parser what the line would have opened.
    using tLineErrorHandler = std::function<void(const char* message, const char* refused)>;
    virtual void SetLineErrorHandler(tLineErrorHandler handler) = 0;

protected:
    ~cIFileParser() = default;
};

class cFileParser : public cIFileParser, public cIKWMessageTarget2, public cJNUnknown {
public:
    struct cInputFileSpec {
        cJNString directory; // with its trailing separator, or "./"
        cJNString path;      // as given
        bool required = false;
    };

    cFileParser();
    cFileParser(const cFileParser&) = delete;
    cFileParser& operator=(const cFileParser&) = delete;
    ~cFileParser() override;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cJNUnknown::AddRef(); }
    uint32 Release() override { return cJNUnknown::Release(); }

    bool Init() override { return true; }
    // Releases the directory watchers; the parser and the input list remain.
    bool Shutdown() override;
    // Shuts the current parser down, holds the new one and calls its Init.
    void SetParser(cICommandParser* parser) override;
    // Flag kInputFileRequired makes a failure of the file fail the run; kInputFileWatched asks for
    // the file's folder to be watched.
    void AddInputFilePath(const char* path, uint16 flags) override;
    bool ParseFiles() override;
    // Parses the files of the range as one run. False when a required file failed, when there is
    // no parser ready to parse ("Not ready to parse"), or when the range is not in the list.
    bool ParseFiles(int first, int count) override;
    void SetParseFilesModified(bool modified) override { mModified = modified; }
    const char* ErrorString() const override { return mErrorText.ToChar(); }
    cICommandParser* Parser() const override { return mParser; }
    int NumInputFiles() const override { return static_cast<int>(mInputFiles.size()); }
    const char* InputFilePath(int i) const override;
    bool ParseFilesModified() const override { return mModified; }

    // A change reported by a directory watcher marks the input modified.
    bool DoMessage(cIKWMessage2* message) override;

    void AddIncludeRoot(const char* directory) override;
    void SetLineErrorHandler(tLineErrorHandler handler) override { mLineErrorHandler = std::move(handler); }

    // The folder part of a path ("./" when it has none) and whether a path is relative.
    static cJNString DirectoryOf(const cJNString& path);
    static bool IsRelativePath(const cJNString& path);

private:
    uint32 DoParseFile(const cJNString& path, const cJNString& directory, std::vector<std::string>& chain);
    void Include(const std::vector<cJNString>& args, const cJNString& directory, std::vector<std::string>& chain,
                 uint32& lines);
    bool InsideIncludeRoots(const std::string& canonicalPath) const;
    void WatchDirectory(const cJNString& directory);

    cICommandParser* mParser = nullptr;
    std::vector<cInputFileSpec> mInputFiles;
    cJNString mErrorText{"none"};
    bool mModified = false;
    std::map<cJNString, cIKWPersistDirectoryWatcher*> mWatchers;
    std::vector<std::string> mIncludeRoots; // canonical, each ending in '/'
    bool mIncludesConfined = false;         // a root was asked for, whether or not it resolved
    tLineErrorHandler mLineErrorHandler;
    uint32 mIncludedFiles = 0; // included files opened in the current run
    uint32 mIncludedLines = 0; // lines read from included files in the current run
};

} // namespace nVXRes

// The object model's factory pair for the file parser.
cIKWUnknown* KWCOM_nVXRes_CreatecFileParser();
uint32 KWCOM_nVXRes_cFileParserCLSID();
