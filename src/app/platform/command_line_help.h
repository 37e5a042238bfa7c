// The answer to a request for help on the command line (--help, -help, -h, -? or /?, in any letter
// case): the switches the game reads, printed before anything starts, so that a player who asks
// does not get the game instead.
#pragma once

// True when one of the arguments (argv[1] on) asks for help.
bool IsCommandLineHelpRequest(int argc, const char* const* argv);

// The text that lists the switches, ending with a line end.
const char* CommandLineHelpText();
