// The face of a lot's ground textures (paving, lawns, parking, landfill, empty-lot dirt): one entry
// per covered cell with texture, rotation, mirror, colour and alpha, combine mode and animation
// frame. The lot developer and the landfill zone create and change these occupants.
#pragma once

#include <vector>

#include "occupants/vx9_occupant_interface.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIVX9LotBaseTextureOccupantIID = 0x097F6D98;

class cIVX9LotBaseTextureOccupant : public cIKWUnknown {
public:
    // One cell texture.
    struct LotBaseTextureSpecification {
        static constexpr uint8 kNoCombine = 255;
        static constexpr uint8 kRandomFrame = 255;

        uint32 textureId = 0; // instance base of the texture; 0: no texture
        uint8 x = 0, z = 0;   // city cell
        uint8 rotation = 0;   // quarter turns 0-3; other values leave the coordinates unturned
        uint8 mirror = 0;     // non-zero: u becomes 1 - u
        uint8 red = 255, green = 255, blue = 255; // colour used with a combine mode
        uint8 alpha = 255;                        // 255 opaque
        uint8 combineMode = kNoCombine;
        uint8 frame = kRandomFrame; // 255: one chosen at random when set

        bool operator==(const LotBaseTextureSpecification&) const = default;
    };

    virtual cIVX9Occupant* AsOccupant() = 0;
    // Stored in a signed byte.
    virtual int32 GetUsage() const = 0;
    virtual void SetUsage(int32 usage) = 0;
    // The cell of every entry in order and, when asked, whether each is opaque; the entry count.
    virtual int32 GetCellCoverage(std::vector<VX9Point<int32>>& cells, std::vector<bool>* opaque) const = 0;
    // Whether some entry lies on the cell; `opaque` becomes true when such an entry is opaque.
    virtual bool IsCellCovered(int32 x, int32 z, bool* opaque) const = 0;
    virtual void SetTextureSpecification(const LotBaseTextureSpecification* entries, uint32 count,
                                         bool* boxChanged) = 0;
    // Follows a change of the terrain under the lot.
    virtual void UpdateVertexAltitudes(bool refile, bool force, bool* boxChanged) = 0;
    virtual void LoadModels(bool setVisibility) = 0;
    virtual void UnloadModels() = 0;

protected:
    ~cIVX9LotBaseTextureOccupant() = default;
};
