// A temporary world for one application test: a data folder, the player's documents and config
// folders, and the environment that points the game at them. Restored when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/test_env.h"
#include "persist/write_packed.h"

class GameFolder {
public:
    GameFolder() {
        env.Set("XDG_DOCUMENTS_DIR", root / "docs");
        env.Set("XDG_CONFIG_HOME", root / "config");
        std::filesystem::create_directories(DataDirectory());
    }

    // Each ends in '/'.
    std::string DataDirectory() const { return root / "data/"; }
    std::string UserDirectory() const { return root / "docs/Veldrane 4/"; }

    // A packed file at `relative` below the data folder holding one text record.
    void AddPackedFile(const std::string& relative, const cKWPersistResourceKey& key,
                       const std::string& text) {
        WritePacked(DataDirectory() + relative, std::map<cKWPersistResourceKey, std::string>{{key, text}});
    }
    void AddTextFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void CopyFile(const std::string& from, const std::string& to) {
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }

    TempFolder root;
    ScopedEnvironment env;
};

// The three packed files the application needs to start.
inline void AddStartingData(GameFolder& folder) {
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        folder.AddPackedFile(name, cKWPersistResourceKey(1, 1, name[0]), name);
}
