// The shape files of the data folder, made from PNG pictures: every folder "shapes/<path>.fsh/"
// of the sources becomes the shape file "<data folder>/<path>.fsh", one frame for each PNG file
// in it, in name order, each frame named after its file ("road.png" is the frame "road"). Frames
// named as mipmap levels of the one before ("road_mm01.png") fold into it, as the writer folds them.
//
// An optional "format" file in the folder says how the pictures are stored (one "name=value" a
// line): "pixels" is one of 8888 (the default), 888, 565, 1555, 4444, dxt1, dxt3, dxt5 or ref (8888
// packed by REF); "mipmaps=yes" adds every mipmap level down to 1 x 1 to each picture, each level
// the mean of the 2 x 2 pixels above it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/data_packer/data_packer.h"

struct tVXShapeFile {
    std::string name; // relative to the data folder
    std::vector<uint8> bytes;
};

// Reads every shape folder and makes its file. A picture that does not decode, a format file that
// does not parse, or a folder without pictures is reported by its source file (and line).
void VXMakeShapeFiles(const std::filesystem::path& sources, std::vector<tVXShapeFile>& files,
                      std::vector<tVXPackError>& errors);
