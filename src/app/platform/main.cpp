// The program's entry point: start-up checks and preparation, then the game until the player
// quits. The exit code is the framework's (0 after a normal quit); a failed start-up exits with 1.
#include <cstdio>

#include "app/platform/command_line_help.h"
#include "app/platform/start_up.h"
#include "app/platform/vx9_app_start.h"
#include "os/heap.h"
#include "os/standard_files.h"
#include "platform/desktop/desktop_hooks.h"
#include "platform/desktop/display.h"
#include "platform/desktop/outside_music_player.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

int main(int argc, char** argv) {
    // Before any file is opened: a closed standard descriptor would be taken by the first file.
    platform::OpenClosedStandardFiles();
    // The alert box and the live keyboard and mouse of the desktop, for every layer below it.
    platform::InstallDesktopHooks();
    // Asked for help, the program says what it takes and starts nothing: no display, no folders.
    if (IsCommandLineHelpRequest(argc, argv)) {
        std::fputs(CommandLineHelpText(), stdout);
        return 0;
    }
    // A console whose reader has gone must not end the game with its city unsaved.
    platform::CatchBrokenPipes();
    // Nor a file that reaches the file-size limit: its write fails as on a full disk.
    platform::CatchFileSizeLimit();
    // Before the heap grows: saves and loads reuse the memory the previous one let go of.
    JNKeepFreedHeapMemory();
    cJNCmdLine arguments;
    for (int i = 1; i < argc; ++i)
        arguments.InsertArgument(cJNString(argv[i]), arguments.argc());

    cJNString text;
    switch (Initialize(text, arguments)) {
    case eVX9StartUp::kFail:
        platform::StopDisplay();
        return 1;
    case eVX9StartUp::kQuit:
        platform::StopDisplay();
        return 0;
    case eVX9StartUp::kStart:
        break;
    }

    cJNCmdLine commandLine;
    MergeCommandLine(text, arguments, commandLine);

    const int32 result = VX9AppStart(commandLine, false);

    if (UsingITunes())
        iTunesPlayer::Exit();
    else
        VAvududExit();
    platform::StopDisplay();
    return result;
}
