#include "os/preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "os/alerts.h"
#include "os/descriptor_calls.h"
#include "os/file_set_aside.h"
#include "os/folder_sync.h"
#include "os/folders.h"
#include "os/leftover_files.h"

namespace platform {
namespace {

constexpr const char* kFileName = "platform.conf";
constexpr off_t kMaxFileBytes = 1 << 20;

struct Store {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    bool loaded = false;
    bool dirty = false;
    std::string pathOverride;
    // Why the file that is there could not be read (empty when it was read or is missing): it is set
    // aside before the first write replaces it.
    std::string unreadable;
    // The keys whose stored value has been named on the console as one that cannot be read as asked.
    std::set<std::string> reported;
    // Whether a file that could not be opened for want of a descriptor or memory has been named on
    // the console: it is tried again at each use, and said once.
    bool toldNotOpened = false;
    // Keys removed before the file could be read: its lines for them are not taken when it is.
    std::set<std::string> removedUnread;
};

// An open that failed for want of something the process or the system runs short of, not because
// of the file: trying again later can succeed.
bool IsShortage(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

Store& TheStore() {
    static Store store;
    return store;
}

std::atomic<PreferencesWriteObserver> gWriteObserver{nullptr};

void Observe(int step) {
    if (auto observer = gWriteObserver.load())
        observer(step);
}

std::string Escape(const std::string& text, bool isKey) {
    std::string out;
    out.reserve(text.size() + 1);
    if (isKey && !text.empty() && text[0] == '#')
        out += '\\'; // a line that starts with '#' is a comment
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += isKey ? "\\=" : "=";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Splits one stored line at its first unescaped '=' and undoes the escapes. False for a line
// without '=' or with an empty key.
bool ParseLine(const std::string& line, std::string& key, std::string& value) {
    key.clear();
    value.clear();
    std::string* out = &key;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            *out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else if (c == '=' && out == &key) {
            out = &value;
        } else {
            *out += c;
        }
    }
    return out == &value && !key.empty();
}

std::string CurrentPath(const Store& store) {
    if (!store.pathOverride.empty())
        return store.pathOverride;
    const std::string folder = PreferencesDirectory(false);
    return folder.empty() ? std::string() : folder + kFileName;
}

// Reads the file into the store, the keys removed before it was read left out; the caller holds
// the lock.
void ReadFileLocked(Store& store) {
    store.loaded = true;
    const std::string path = CurrentPath(store);
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (IsShortage(error)) {
            // Nothing is known of the file: it is neither set aside nor written over until it has
            // been read.
            store.loaded = false;
            if (!std::exchange(store.toldNotOpened, true))
                MacDebug::MessageToConsole(
                    "The preferences file %s cannot be opened now (%s); it is read when it "
                    "can be, and not written before",
                    platform::ConsoleName(path.c_str()).c_str(), std::strerror(error));
            return;
        }
        if (errno != ENOENT) {
            store.unreadable = std::strerror(errno);
            MacDebug::MessageToConsole(
                "The preferences file %s cannot be opened (%s); its values are ignored",
                platform::ConsoleName(path.c_str()).c_str(), store.unreadable.c_str());
        }
        return; // no file yet: every key has its default
    }
    // Closed on every way out, out of memory (the text, a console line) included.
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        store.unreadable = "not a file of at most 1 MiB";
        MacDebug::MessageToConsole(
            "The preferences file %s is not a file of at most 1 MiB; its values are ignored",
            platform::ConsoleName(path.c_str()).c_str());
        return;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            store.unreadable = std::strerror(errno);
            MacDebug::MessageToConsole("The preferences file %s cannot be read (%s); its values are ignored",
                                       platform::ConsoleName(path.c_str()).c_str(), store.unreadable.c_str());
            return;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    // An editor's UTF-8 byte-order mark is no part of the first line.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string key, value;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (!ParseLine(line, key, value))
            store.unreadable = "it has lines that cannot be read"; // kept whole for the player
        else if (store.removedUnread.count(key) == 0)
            store.values.emplace(key, value); // the first line of a key wins
    }
}

// Reads the file once; the caller holds the lock.
void LoadLocked(Store& store) {
    if (store.loaded)
        return;
    // A read cut short for want of memory leaves the file unread: a save before it is read would
    // replace it with the keys set since, and every other preference in it would be lost.
    try {
        ReadFileLocked(store);
    } catch (const std::bad_alloc&) {
        store.loaded = false;
        store.unreadable.clear(); // told again by the read that gets through
        throw;
    }
    if (store.loaded)
        store.removedUnread.clear();
}

// The text of the file that holds `values`.
std::string FileText(const std::map<std::string, std::string>& values) {
    std::string text = "# Veldrane 4 platform preferences\n";
    for (const auto& [key, value] : values)
        text += Escape(key, true) + "=" + Escape(value, false) + "\n";
    return text;
}

// The bytes the file that holds `values` takes.
size_t FileBytes(const std::map<std::string, std::string>& values) {
    size_t bytes = FileText({}).size();
    for (const auto& [key, value] : values)
        bytes += Escape(key, true).size() + 1 + Escape(value, false).size() + 1;
    return bytes;
}

// The new file of a write: the prefix and mkstemp's six letters or digits.
constexpr char kTemporaryPrefix[] = ".platform.conf.";
constexpr size_t kTemporaryUniqueLength = 6;
bool IsTemporaryName(const char* name) {
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + kTemporaryUniqueLength)
        return false;
    for (const char* c = name + prefix; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

// Writes the whole store to a new file in the same folder and renames it over the old one.
PreferencesSave WriteLocked(Store& store) {
    const std::string path = CurrentPath(store);
    if (path.empty())
        return PreferencesSave::kNotSaved;
    if (store.pathOverride.empty() && PreferencesDirectory(true).empty()) {
        MacDebug::MessageToConsole("The preferences could not be saved to %s: %s",
                                   platform::ConsoleName(path.c_str()).c_str(), std::strerror(errno));
        return PreferencesSave::kNotSaved;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string temp = folder + "/" + kTemporaryPrefix + "XXXXXX";
    // Made before the new file is: a save that finds no memory for it has opened nothing.
    const std::string text = FileText(store.values);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        MacDebug::MessageToConsole("The preferences could not be saved to %s: %s",
                                   platform::ConsoleName(path.c_str()).c_str(), std::strerror(errno));
        return PreferencesSave::kNotSaved;
    }
    ::fchmod(fd, 0600);

    const size_t half = text.size() / 2;
    bool ok = WriteAll(fd, text.data(), half);
    if (ok) {
        Observe(1);
        ok = WriteAll(fd, text.data() + half, text.size() - half);
    }
    if (ok) {
        Observe(2);
        ok = SyncDescriptor(fd);
    }
    ok = CloseDescriptor(fd) && ok;
    if (ok) {
        Observe(3);
        // A file that was there but could not be read is kept for the player, never replaced.
        // Out of memory there, the new file goes and the changes wait for the next save.
        if (!store.unreadable.empty()) {
            bool setAside = false;
            try {
                std::string keptAs;
                setAside = SetFileAside(path, "platform preferences file", store.unreadable, keptAs);
            } catch (const std::bad_alloc&) {
            }
            if (!setAside) {
                ::unlink(temp.c_str()); // SetFileAside has said why, when it could
                return PreferencesSave::kNotSaved;
            }
            store.unreadable.clear();
        }
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        MacDebug::MessageToConsole("The preferences could not be saved to %s: %s",
                                   platform::ConsoleName(path.c_str()).c_str(), std::strerror(error));
        return PreferencesSave::kNotSaved;
    }
    // Leftovers that cannot be looked for now (out of memory) stay until the next save.
    try {
        RemoveLeftoverFiles(
            folder, [](const char* name, const void*) { return IsTemporaryName(name); }, nullptr);
    } catch (const std::bad_alloc&) {
    }
    // Make the rename itself durable. A folder that cannot be synced leaves the changes pending, so
    // that the next save writes them again; a file system that cannot sync folders (EINVAL) has
    // nothing to wait for.
    Observe(4);
    if (!platform::SyncFolder(folder)) {
        MacDebug::MessageToConsole(
            "The preferences saved to %s may be lost: its folder could not be synced to the "
            "disk (%s)",
            platform::ConsoleName(path.c_str()).c_str(), std::strerror(errno));
        return PreferencesSave::kUnconfirmed;
    }
    return PreferencesSave::kSaved;
}

} // namespace

std::string PreferencesFilePath() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return CurrentPath(store);
}

void SetPreferencesFilePath(const std::string& path) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.pathOverride = path;
    store.values.clear();
    store.reported.clear();
    store.loaded = false;
    store.dirty = false;
    store.unreadable.clear();
    store.toldNotOpened = false;
    store.removedUnread.clear();
}

void ResetPreferencesStore() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.values.clear();
    store.reported.clear();
    store.loaded = false;
    store.dirty = false;
    store.unreadable.clear();
    store.toldNotOpened = false;
    store.removedUnread.clear();
}

void SetPreferencesWriteObserver(PreferencesWriteObserver observer) {
    gWriteObserver.store(observer);
}

PreferencesSave SynchronizePreferences() {
    auto& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    LoadLocked(store);
    if (!store.dirty)
        return PreferencesSave::kSaved;
    if (!store.loaded)
        return PreferencesSave::kNotSaved; // the file there is not yet read: writing would lose it
    const PreferencesSave result = WriteLocked(store);
    if (result == PreferencesSave::kSaved)
        store.dirty = false;
    return result;
}

} // namespace platform

namespace MacPreferences {
namespace {

using platform::TheStore;

bool Lookup(const char* key, std::string& value) {
    if (!key)
        return false;
    auto& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    platform::LoadLocked(store);
    const auto it = store.values.find(key);
    if (it == store.values.end())
        return false;
    value = it->second;
    return true;
}

void Store(const char* key, std::string value) {
    if (!key || !*key)
        return;
    auto& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    platform::LoadLocked(store);
    auto [it, added] = store.values.try_emplace(key, value);
    if (!added) {
        if (it->second == value)
            return;
        std::swap(it->second, value); // `value` holds the old one now
    }
    // Only a file of at most 1 MiB is read back: a value that would make the file larger is refused,
    // or the next start would set the whole file aside with every other preference in it.
    if (platform::FileBytes(store.values) > static_cast<size_t>(platform::kMaxFileBytes)) {
        if (added)
            store.values.erase(it);
        else
            it->second = std::move(value);
        MacDebug::MessageToConsole("The preference \"%s\" is not kept: the preferences file would be larger "
                                   "than 1 MiB, which is not read.",
                                   key);
        return;
    }
    store.removedUnread.erase(key);
    store.dirty = true;
}

// Names a stored value that cannot be read as the caller asks on the console, once for each key:
// readers run every frame.
void ReportValue(const char* key, const std::string& what) {
    std::string path;
    {
        auto& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        if (!store.reported.insert(key).second)
            return;
        path = platform::CurrentPath(store);
    }
    MacDebug::MessageToConsole("The preference \"%s\" in %s %s.", key,
                               platform::ConsoleName(path.c_str()).c_str(), what.c_str());
}

// The stored text as a console line may show it: bytes outside printable ASCII as '?'.
std::string Printable(const char* text) {
    std::string out(text);
    for (char& c : out)
        if (c < ' ' || c > '~')
            c = '?';
    return out;
}

void CopyInto(const char* text, char* buffer, uint32 size) {
    const size_t n = std::strlen(text);
    if (n < size)
        std::memcpy(buffer, text, n + 1);
    else if (size > 0)
        buffer[0] = '\0';
}

} // namespace

void GetString(const char* key, char* buffer, uint32 size, const char* defaultValue) {
    if (!buffer || size == 0)
        return;
    std::string value;
    if (Lookup(key, value)) {
        if (value.size() < size && value.find('\0') == std::string::npos) {
            std::memcpy(buffer, value.c_str(), value.size() + 1);
            return;
        }
        ReportValue(key, value.size() < size ? "holds a zero byte; its default is used"
                                             : "is too long to be read (" + std::to_string(value.size()) +
                                                   " bytes); its default is used");
    }
    CopyInto(defaultValue ? defaultValue : "", buffer, size);
}

void PutString(const char* key, const char* value) {
    Store(key, value ? value : "");
}

std::string GetText(const char* key, const char* defaultValue) {
    std::string value;
    if (Lookup(key, value))
        return value;
    return defaultValue ? defaultValue : "";
}

int32 GetInteger(const char* key, int32 defaultValue) {
    char text[256];
    GetString(key, text, sizeof text, "");
    if (text[0] == '\0')
        return defaultValue;
    // The leading decimal number as atoi reads it: blanks, a sign, digits; 0 when there are none.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        ReportValue(key, "is \"" + Printable(text) + "\", which is no number; it counts as 0");
    int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64{INT32_MAX} + 1)
            value = int64{INT32_MAX} + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32>(value);
}

void PutInteger(const char* key, int32 value) {
    char text[16];
    const auto r = std::to_chars(text, text + sizeof text, value);
    Store(key, std::string(text, r.ptr));
}

float GetFloat(const char* key, float defaultValue) {
    char text[256];
    GetString(key, text, sizeof text, "");
    if (text[0] == '\0')
        return defaultValue;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    float value = 0;
    const auto r = std::from_chars(p, text + std::strlen(text), value);
    if (r.ec != std::errc())
        ReportValue(key, "is \"" + Printable(text) + "\", which is no number a float holds; it counts as 0");
    return r.ec == std::errc() ? value : 0.0f;
}

void PutFloat(const char* key, float value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    Store(key, r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0.000000"));
}

bool GetBoolean(const char* key, bool defaultValue) {
    return GetInteger(key, defaultValue ? 1 : 0) != 0;
}

void PutBoolean(const char* key, bool value) {
    PutInteger(key, value ? 1 : 0);
}

void GetRect(const char* key, Rect& rect) {
    const std::string k = key ? key : "";
    rect.x = GetFloat((k + ".origin.x").c_str(), 0);
    rect.y = GetFloat((k + ".origin.y").c_str(), 0);
    rect.width = GetFloat((k + ".size.width").c_str(), 0);
    rect.height = GetFloat((k + ".size.height").c_str(), 0);
}

void PutRect(const char* key, const Rect& rect) {
    const std::string k = key ? key : "";
    PutFloat((k + ".origin.x").c_str(), rect.x);
    PutFloat((k + ".origin.y").c_str(), rect.y);
    PutFloat((k + ".size.width").c_str(), rect.width);
    PutFloat((k + ".size.height").c_str(), rect.height);
}

void Remove(const char* key) {
    if (!key)
        return;
    auto& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    platform::LoadLocked(store);
    if (store.values.erase(key) > 0)
        store.dirty = true;
    // The file, not read yet, may hold the key: its line is left out when it is read.
    if (!store.loaded && store.removedUnread.insert(key).second)
        store.dirty = true;
}

bool Synchronize() {
    return platform::SynchronizePreferences() == platform::PreferencesSave::kSaved;
}

} // namespace MacPreferences
