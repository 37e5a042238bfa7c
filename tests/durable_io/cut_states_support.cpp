#include "durable_io/cut_states.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace durable {
namespace {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The files and names a writer's calls leave, as the program sees them and as the disk holds them.
class Disk {
public:
    explicit Disk(const Files& before) {
        for (const auto& [path, bytes] : before) {
            const size_t node = nodes.size();
            nodes.push_back({bytes, bytes});
            seen[path] = kept[path] = node;
        }
    }

    // Applies one call; `index` numbers it, for the rules kept of each file.
    void Apply(const Call& call, size_t index) {
        if (call.op == Op::kMakeFolder && !call.failed) {
            madeFolders.insert(call.path);
            return;
        }
        if (call.failed || call.folder) {
            if (!call.failed && call.op == Op::kSync)
                SyncFolder(call.path);
            return;
        }
        switch (call.op) {
        case Op::kCreate: {
            const size_t node = nodes.size();
            nodes.push_back({});
            seen[call.path] = node;
            byInode[call.inode] = node;
            break;
        }
        case Op::kOpen:
            if (const auto named = seen.find(call.path); named != seen.end())
                byInode[call.inode] = named->second;
            break;
        case Op::kTruncate:
            if (Node* node = Of(call)) {
                node->current.resize(call.offset);
                node->changedAt = index;
            }
            break;
        case Op::kWrite:
            if (Node* node = Of(call)) {
                if (node->current.size() < call.offset + call.data.size())
                    node->current.resize(call.offset + call.data.size());
                std::copy(call.data.begin(), call.data.end(),
                          node->current.begin() + std::ptrdiff_t(call.offset));
                node->changedAt = index;
            }
            break;
        case Op::kSync:
            if (Node* node = Of(call)) {
                node->durable = node->current;
                node->syncedAt = index;
            }
            break;
        case Op::kRename:
            if (const auto named = seen.find(call.path); named != seen.end()) {
                const size_t node = named->second;
                seen.erase(named);
                seen[call.to] = node;
            }
            break;
        case Op::kUnlink:
            seen.erase(call.path);
            break;
        case Op::kClose:
        case Op::kMakeFolder:
            break;
        }
    }

    // The files under the names `names`, each with the bytes `bytes` gives its node; with
    // `keptNames`, those in a folder made whose name the disk does not keep are left out.
    template <typename tBytes>
    Files State(const std::map<std::string, size_t>& names, tBytes bytes, bool keptNames) const {
        Files files;
        for (const auto& [path, node] : names) {
            bool lost = false;
            for (std::string folder = FolderOf(path); keptNames && !lost && folder.size() > 1;
                 folder = FolderOf(folder))
                lost = madeFolders.count(folder) != 0 && keptFolders.count(folder) == 0;
            if (!lost)
                files[path] = bytes(nodes[node]);
        }
        return files;
    }

    struct Node {
        std::string current;
        std::string durable;
        size_t changedAt = 0; // 1 + the index of the last write or truncation; 0: none
        size_t syncedAt = 0;  // 1 + the index of the last sync
    };

    // The file a call on a descriptor acts on: the one under the descriptor's name, or for a file
    // with no name left, the one of its inode (an inode number freed is given again, so a name
    // goes first). A file whose opening was not seen (stdio opens inside the C library) is taken
    // as made just now, empty and under a name not yet kept.
    Node* Of(const Call& call) {
        if (const auto named = seen.find(call.path); named != seen.end()) {
            byInode[call.inode] = named->second;
            return &nodes[named->second];
        }
        const bool unnamed =
            call.path.size() > 10 && call.path.compare(call.path.size() - 10, 10, " (deleted)") == 0;
        if (const auto bound = byInode.find(call.inode); unnamed && bound != byInode.end())
            return &nodes[bound->second];
        if (call.path.empty() || unnamed)
            return nullptr;
        const size_t node = nodes.size();
        nodes.push_back({});
        seen[call.path] = node;
        byInode[call.inode] = node;
        return &nodes[node];
    }
    const Node* Named(const std::string& path) const {
        const auto named = seen.find(path);
        return named == seen.end() ? nullptr : &nodes[named->second];
    }

    std::vector<Node> nodes;
    std::map<std::string, size_t> seen; // the names the program sees
    std::map<std::string, size_t> kept; // the names the disk keeps
    std::map<uint64_t, size_t> byInode;
    std::set<std::string> madeFolders; // the folders made by the calls
    std::set<std::string> keptFolders; // those of them whose names the disk keeps

private:
    void SyncFolder(const std::string& folder) {
        for (const std::string& made : madeFolders)
            if (FolderOf(made) == folder)
                keptFolders.insert(made);
        std::set<std::string> names;
        for (const auto& [path, node] : seen)
            names.insert(path);
        for (const auto& [path, node] : kept)
            names.insert(path);
        for (const std::string& path : names) {
            if (FolderOf(path) != folder)
                continue;
            if (const auto now = seen.find(path); now != seen.end())
                kept[path] = now->second;
            else
                kept.erase(path);
        }
    }
};

// A file whose unsynced changes reached the disk in part: its new length, the bytes written up to
// the middle of the span that changed, and after it what the disk held before (zeros past its old
// end). A disk writes a sector of 512 bytes whole or not at all: the cut falls on a sector's edge.
std::string Torn(const std::string& current, const std::string& durable) {
    if (current == durable)
        return current;
    const size_t common = std::min(current.size(), durable.size());
    size_t first = 0;
    while (first < common && current[first] == durable[first])
        ++first;
    size_t end = std::max(current.size(), durable.size());
    if (current.size() == durable.size())
        while (end > first && current[end - 1] == durable[end - 1])
            --end;
    constexpr size_t kSector = 512;
    const size_t middle = (first + (end - first) / 2) / kSector * kSector;
    std::string torn = current;
    for (size_t i = middle; i < torn.size(); ++i)
        torn[i] = i < durable.size() ? durable[i] : '\0';
    return torn;
}

} // namespace

Files FilesUnder(const std::string& folder) {
    Files files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::weakly_canonical(it->path()).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::vector<CutState> CutStates(const Files& before, const std::vector<Call>& calls) {
    std::vector<CutState> states;
    // A state an earlier cut could leave is given once, but for the cut after the last call.
    auto add = [&](size_t after, const char* how, Files files) {
        for (const CutState& state : states)
            if (state.files == files && (after < calls.size() || state.after == after))
                return;
        states.push_back({after, how, std::move(files)});
    };
    Disk disk(before);
    const auto current = [](const Disk::Node& node) { return node.current; };
    const auto durable = [](const Disk::Node& node) { return node.durable; };
    const auto torn = [](const Disk::Node& node) { return Torn(node.current, node.durable); };
    for (size_t i = 0; i <= calls.size(); ++i) {
        if (i > 0)
            disk.Apply(calls[i - 1], i);
        add(i, "nothing lost", disk.State(disk.seen, current, false));
        add(i, "every unsynced change lost", disk.State(disk.kept, durable, true));
        add(i, "names kept, unsynced bytes lost", disk.State(disk.seen, durable, false));
        add(i, "unsynced names lost, bytes kept", disk.State(disk.kept, current, true));
        add(i, "unsynced bytes written in part", disk.State(disk.seen, torn, false));
    }
    return states;
}

void Materialise(const std::string& folder, const Files& files) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
    for (const auto& [path, bytes] : files) {
        fs::create_directories(fs::path(path).parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

std::string OrderFaults(const std::vector<Call>& calls, const std::string& given) {
    // The calls name files by their paths without links.
    const std::string target = fs::weakly_canonical(given).string();
    std::string faults;
    Disk disk{Files{}};
    const std::string folder = FolderOf(target);
    bool named = false;         // the target got a new name or was made, since its folder's last sync
    bool everNamed = false;
    bool renamedUnsynced = false;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (call.failed)
            continue;
        if (call.op == Op::kRename && call.to == target) {
            // The file is looked up by its name before the rename moves it.
            const Disk::Node* node = disk.Named(call.path);
            if (node != nullptr && node->changedAt > node->syncedAt)
                renamedUnsynced = true;
            named = everNamed = true;
        }
        if (call.op == Op::kCreate && call.path == target)
            named = everNamed = true;
        if ((call.op == Op::kWrite || call.op == Op::kTruncate) && call.path == target && !named)
            faults += "the file there before is changed in place: " + Describe(call) + "\n";
        if (call.op == Op::kSync && call.folder && call.path == folder)
            named = false;
        disk.Apply(call, i + 1);
    }
    if (!everNamed)
        faults += "no call gave the name " + target + " to a file\n";
    if (renamedUnsynced)
        faults += "a file takes the name " + target + " before its bytes are synced\n";
    if (everNamed && named)
        faults += "the folder " + folder + " is not synced after " + target + " gets its new name\n";
    return faults;
}

const char* NameOf(Loaded loaded) {
    switch (loaded) {
    case Loaded::kOld:
        return "the old content";
    case Loaded::kNew:
        return "the new content";
    case Loaded::kRefused:
        return "refused: the old and the new content are both lost";
    case Loaded::kDamaged:
        return "a damaged file taken for a good one";
    }
    return "?";
}

std::string CutFaults(const std::string& folder, const Files& before, const std::vector<Call>& calls,
                      const std::function<Loaded()>& read) {
    const Files after = FilesUnder(folder);
    std::string faults;
    for (const CutState& state : CutStates(before, calls)) {
        Materialise(folder, state.files);
        const Loaded loaded = read();
        const bool returned = state.after == calls.size();
        if (loaded == Loaded::kNew || (loaded == Loaded::kOld && !returned))
            continue;
        faults += std::string(returned ? "a cut after the write returned" : "a cut") + " after " +
                  std::to_string(state.after) + " calls (" + state.how + ") reads as " + NameOf(loaded) +
                  "; the last calls:\n";
        const size_t from = state.after > 4 ? state.after - 4 : 0;
        faults += Describe(std::vector<Call>(calls.begin() + std::ptrdiff_t(from),
                                             calls.begin() + std::ptrdiff_t(state.after)));
    }
    Materialise(folder, after);
    return faults;
}

std::optional<std::string> FileIn(const Files& files, const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end())
        return std::nullopt;
    return found->second;
}

} // namespace durable
