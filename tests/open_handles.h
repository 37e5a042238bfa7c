#pragma once
// What the kernel holds for this process besides its heap: open descriptors, threads and mapped
// files, read from /proc/self. An operation a player repeats for hours (a city saved and loaded, a
// window opened and closed) must hold as many of each after the hundredth time as after the tenth:
// a descriptor left open runs the game out of files at last, a thread left running out of threads.
//
//     const OpenHandles before = OpenHandles::Now();
//     for (int i = 0; i < 20; ++i)
//         OpenAndClose();
//     EXPECT_EQ(OpenHandles::Now(), before);   // a difference prints what was open
//
// Mapped files count the mappings of named files (a library, a font, a file read through mmap),
// not the anonymous memory the allocator maps and gives back as it likes.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

struct OpenHandles {
    // Targets of the open descriptors ("/path", "socket:[...]", "anon_inode:[eventfd]" ...), each
    // with its count.
    std::map<std::string, int> descriptors;
    size_t threads = 0;
    // Named files mapped, each with its count of mappings.
    std::map<std::string, int> mappedFiles;

    static OpenHandles Now() {
        OpenHandles now;
        std::error_code error;
        // The folder's own descriptor, open while it is read, is among them every time.
        std::map<std::string, int> seen;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            std::error_code gone;
            const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
            if (!gone)
                ++seen[Kind(target.string())];
        }
        now.descriptors = std::move(seen);
        for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++now.threads;
        if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, maps) != nullptr) {
                const char* path =
                    std::char_traits<char>::find(line, std::char_traits<char>::length(line), '/');
                if (path == nullptr)
                    continue;
                std::string name(path);
                while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
                    name.pop_back();
                ++now.mappedFiles[name];
            }
            std::fclose(maps);
        }
        return now;
    }

    size_t DescriptorCount() const {
        size_t n = 0;
        for (const auto& [target, count] : descriptors)
            n += size_t(count);
        return n;
    }
    size_t MappedFileCount() const {
        size_t n = 0;
        for (const auto& [name, count] : mappedFiles)
            n += size_t(count);
        return n;
    }

    friend bool operator==(const OpenHandles&, const OpenHandles&) = default;

    // What `later` holds that `earlier` does not, and the other way round, one line each.
    static std::string Difference(const OpenHandles& earlier, const OpenHandles& later) {
        std::string out;
        const auto compare = [&](const char* what, const std::map<std::string, int>& a,
                                 const std::map<std::string, int>& b) {
            std::map<std::string, int> change;
            for (const auto& [name, count] : b)
                change[name] += count;
            for (const auto& [name, count] : a)
                change[name] -= count;
            for (const auto& [name, count] : change)
                if (count != 0)
                    out += std::string(what) + " " + (count > 0 ? "+" : "") + std::to_string(count) + " " +
                           name + "\n";
        };
        compare("descriptors", earlier.descriptors, later.descriptors);
        compare("mapped", earlier.mappedFiles, later.mappedFiles);
        if (earlier.threads != later.threads)
            out +=
                "threads " + std::to_string(earlier.threads) + " -> " + std::to_string(later.threads) + "\n";
        return out;
    }

private:
    // A socket's or a pipe's number says nothing a later count could match: only its kind is kept.
    static std::string Kind(const std::string& target) {
        for (const char* kind : {"socket:", "pipe:"})
            if (target.rfind(kind, 0) == 0)
                return kind;
        return target;
    }
};

inline void PrintTo(const OpenHandles& h, std::ostream* os) {
    *os << h.DescriptorCount() << " descriptors, " << h.threads << " threads, " << h.MappedFileCount()
        << " file mappings";
}
