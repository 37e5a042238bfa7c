// The program's start-up before the framework exists: the checks that the game can run (its data
// folder, a display), the finishing of the installation, the first-run platform preferences, the
// open-file limit, and the command line built from the platform preferences.
#pragma once

#include <functional>
#include <string>

class cJNCmdLine;
class cJNString;

enum class eVX9StartUp {
    kStart, // the game may start
    kQuit,  // the player chose to quit, or a quit (SIGTERM) came during start-up (exit code 0)
    kFail,  // a check failed; its message has been shown (non-zero exit code)
};

// The checks and preparations, in order: data folder, tutorial cities, open-file limit, time zone,
// display, first-run preferences (and the configuration dialog when installed), music player,
// command line. `arguments` are the program's own arguments (read for -DataDir:<folder>).
eVX9StartUp Initialize(cJNString& commandLine, const cJNCmdLine& arguments);

// The game's data folder (ending in '/'): the switch -DataDir:<folder> when given (relative to the
// program's folder, not the working folder; an empty value, or none, is refused with a console line,
// and the folder is looked for as without the switch), else the key
// "Data" of section "Directories" of "Veldrane 4.ini" beside the program (relative to the program's
// folder) when that folder exists, else "Veldrane 4 Data" beside the program. False when the folder
// chosen does not exist. `programFolder` ends in '/'.
bool FindDataDirectory(const cJNCmdLine& arguments, const std::string& programFolder, std::string& folder);

// The data folder Initialize found (empty before).
const std::string& VX9StartUpDataDirectory();
// Replaces it (an empty folder: none found; tests that run Initialize put it back).
void VX9SetStartUpDataDirectory(const std::string& folder);

// The first-run platform preferences; the configuration dialog on the first run or with Alt or GUI
// held (when a dialog is installed). False when the player chose to quit in the dialog.
bool InitPreferences();
// The configuration dialog: returns false when the player chose to quit. Installed by the dialog's
// code; without it start-up goes on with the stored preferences.
void SetConfigurationDialog(std::function<bool()> dialog);

// The program's path followed by the switches of the platform preferences.
void BuildCommandLine(cJNString& commandLine);

// The framework's command line: the program path and preference switches of `text`, then the
// program's own arguments. A preference switch that the arguments also give is left out, so the
// program's arguments have the last word ("-w" and "-f" count as one switch, the screen mode).
void MergeCommandLine(const cJNString& text, const cJNCmdLine& arguments, cJNCmdLine& out);

// Gives the tutorial cities the installer left under temporary names their final names, each synced
// to the disk before it is renamed and its folder synced after; a city whose sync fails keeps its
// temporary name (a console line says so) and is tried again at the next start.
void FinishInstallation(const std::string& dataFolder);

// Shows the localised message of a start-up failure: an alert when a display can show one, and
// always one line on the console. The detail follows in brackets; the localised message of
// `nextKey`, when given, follows as a sentence of its own (what the next start will do).
void ReportStartUpFailure(const char* key, const std::string& detail, const char* nextKey = nullptr);
