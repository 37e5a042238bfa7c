// The packer of the starter data: turns the text sources of the repository's data/ folder into the
// game's data folder.
//
// Sources, all text a person can review:
//   exemplars/<Name>.dat/*.exemplar   exemplars and cohorts in the exemplar text form, one per file,
//                                     packed into "<data folder>/<Name>.dat" (binary records)
//   records/<Name>.dat/*.record       records kept as they are (ini files and other text
//                                     resources): the first line "Resource=<type>,<group>,<instance>"
//                                     names the record, the rest of the file is its bytes
//   strings/<Language>.strings        string tables of one language, packed into
//                                     "<data folder>/<Language>/Strings <Language>.dat"; the default
//                                     language's table is also packed as the language-neutral copy
//                                     into "<data folder>/Strings.dat". <Language> is the folder the
//                                     game reads the table's language from (the language table's
//                                     folder name: "English", "German", "UKEnglsh", "Norwgian" ...)
//   fonts/*.fonts                     font files wrapped into font records "Fonts/<name>.qzf"
//   shapes/<path>.fsh/*.png           PNG pictures packed as the frames of the shape file
//                                     "<data folder>/<path>.fsh" (see shape_files.h)
//   models/*.model                    starter models generated from their descriptions, packed with
//                                     their textures into "<data folder>/Models.dat" (see
//                                     starter_models.h)
//   terrain/*.textures               the starter ground, water and ripple textures, generated from
//                                     their descriptions as shape-file textures into
//                                     "<data folder>/TerrainTextures.dat" (see terrain_textures.h)
//   skin/*.skin                       the control skin's bitmaps, drawn from their description and
//                                     packed as PNG image resources into "<data folder>/Skin.dat"
//   cursors/*.cursors                 the game's cursors, painted with the skin's drawing words (a
//                                     32 x 32 bitmap each, its instance the cursor's id, with its
//                                     "hotspot"), packed as cursor files into "<data folder>/Cursors.dat"
//                                     (see cursor_files.h)
//   lighting/*.lighting               the lighting's colour maps (daylight and haze by hour and
//                                     month, light by surface direction), computed from their
//                                     descriptions as PNG image resources into
//                                     "<data folder>/Lighting.dat" (see light_maps.h)
//   ui/<instance> <name>.ui           UI scripts packed as they stand (less their opening "#"
//                                     lines) into "<data folder>/UI.dat", type 0, group 0x96A006B0
//   ui/<instance> <name>.accel        key accelerator tables (their text form), packed the same way
//                                     with type 0xA2E3D533 in group 0x6A231EAA
//   data_folder/...                   files copied into the data folder as they are
//   beside_program/...                files copied beside the program (the data folder's parent)
//
// Packing is deterministic: records are written in key order and the packed files' header times
// come from a fixed clock, so the same sources give byte-identical files. Every file is written
// beside its target and renamed over it. Files the packer made before and no longer makes are
// removed (they are listed in the data folder's ".packed-files"). A file beside the program is the
// game's to write (its ini file keeps the player's settings): a source is copied over it only while
// it is as the last run copied it (the data folder's ".beside-copies" tells), or where none is; to
// take a changed source over a file the game wrote, remove that file.
#pragma once

#include <string>
#include <vector>

#include "ground/types.h"

struct tVXPackError {
    std::string file; // the source file, relative to the source folder; empty for the folder itself
    uint32 line = 0;  // 1-based; 0 when the error is not about one line
    std::string message;
};

// The error as the packer prints it, as compilers print theirs: "<sources>/<file>:<line>: error:
// <message>", without the line when it has none and without a file for the source folder itself.
std::string VXPackErrorText(const std::string& sources, const tVXPackError& error);

// The group of the UI scripts of the game's screens and dialogs.
inline constexpr uint32 kVXUIScriptGroup = 0x96A006B0;
// The type and group of the key accelerator tables.
inline constexpr uint32 kVXAcceleratorType = 0xA2E3D533;
inline constexpr uint32 kVXAcceleratorGroup = 0x6A231EAA;

// The time stamped into every packed file's header (seconds since 1970): 1 January 2026.
inline constexpr uint32 kVXPackedFileTime = 1767225600;

// Packs `sources` into `dataFolder` and `besideFolder`. False with at least one error when any
// source does not parse or any file cannot be written; the files already written then stay.
// With a `dependencyFile`, a run that succeeds also writes there the make rule of
// `dependencyTarget` that build tools read ("<target>: <input> ..."): every folder and file of the
// sources, the font files their lists name, and the files the run made in the data folder with
// its list of them. A build then packs again when any source changes, is added, removed or renamed
// (its folder changes then), and when a file it made in the data folder (or the whole folder) is
// removed. The files beside the program are no inputs: the game writes its ini file there.
bool VXPackDataFolder(const std::string& sources, const std::string& dataFolder,
                      const std::string& besideFolder, std::vector<tVXPackError>& errors,
                      const std::string& dependencyFile = {}, const std::string& dependencyTarget = {});
