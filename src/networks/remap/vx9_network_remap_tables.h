// Rewrites of resource instance ids the network manager keeps: the texture a preview cell shows,
// the shadow texture of a prebuilt piece (directly, or by the piece's raised edges and network
// type), and a piece's path resource when traffic keeps to the left. Read from four sections of the
// network ini; lines are parsed into 32-bit values (hexadecimal, or decimal where the line format
// says so), and a network name longer than 64 characters refuses its line.
//
// The byte of a rewrite holds quarter turns in bits 0-1 and a mirror in bit 7; composing a byte E
// onto the caller's R: with E mirrored R := (E + 8 - R) & 0x83, else R := (E + R) & 0x83.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ground/types.h"

class cJNIniFile;

class cVX9NetworkRemapTables {
public:
    struct TextureRemapEntry {
        uint32 match = 0, mask = 0, base = 0, keep = 0, subtract = 0;
        uint8 rotationAndFlip = 0;
        bool keepGoing = false;
    };
    struct PathRemapEntry {
        uint32 match = 0, mask = 0, base = 0, keep = 0;
    };
    struct ShadowRemapByEdgesEntry {
        uint32 type = 0, base = 0, keep = 0;
        uint8 rotationAndFlip = 0;
    };

    // Empties the tables and reads the network ini resource; a missing one leaves them empty.
    void Reload();
    // The same from an ini already open.
    void Reload(cJNIniFile& ini);
    void Clear();

    void AddTextureMapping(uint32 match, uint32 mask, uint32 base, uint32 keep, uint8 rotationAndFlip, bool keepGoing,
                           uint32 subtract);
    void AddShadowMapping(uint32 match, uint32 mask, uint32 base, uint32 keep, uint8 rotationAndFlip, bool keepGoing,
                          uint32 subtract);
    void AddShadowMappingByEdges(uint32 type, uint32 key, uint32 base, uint32 keep, uint8 rotationAndFlip);
    void AddUKPathMapping(uint32 match, uint32 mask, uint32 base, uint32 keep);

    uint32 MapPreviewTexture(uint32 id, uint8& rotationAndFlip) const;
    uint32 MapShadowTexture(uint32 id, uint8& rotationAndFlip, uint32 networkFlags, uint32 edgeConfiguration) const;
    uint32 MapPath(uint32 pathId) const;

    void SetUseUKPathRemapping(bool on) { mUseUKPaths = on; }
    bool UseUKPathRemapping() const { return mUseUKPaths; }

    static uint8 Compose(uint8 entry, uint8 caller);
    // One line of a section, as the section reads it; false for a line it skips.
    static bool ParseTextureLine(const std::string& line, TextureRemapEntry& out);
    static bool ParseShadowEdgeLine(const std::string& line, uint32& key, ShadowRemapByEdgesEntry& out);
    static bool ParsePathLine(const std::string& line, PathRemapEntry& out);

    const std::vector<TextureRemapEntry>& TextureTable() const { return mTextures; }
    const std::vector<TextureRemapEntry>& ShadowTable() const { return mShadows; }
    const std::vector<PathRemapEntry>& PathTable() const { return mPaths; }
    size_t ShadowByEdgesCount() const { return mShadowsByEdges.size(); }

private:
    std::vector<TextureRemapEntry> mTextures;
    std::vector<TextureRemapEntry> mShadows;
    // Records of one key in the order they were read.
    std::multimap<uint32, ShadowRemapByEdgesEntry> mShadowsByEdges;
    std::vector<PathRemapEntry> mPaths;
    bool mUseUKPaths = false;
};

// The tables of the running city's network manager; null while there is none.
const cVX9NetworkRemapTables* VX9CurrentNetworkRemapTables();
void VX9SetCurrentNetworkRemapTables(const cVX9NetworkRemapTables* tables);
