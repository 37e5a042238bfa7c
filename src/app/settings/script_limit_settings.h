// The limits of the scripts from packed files and plug-in folders are settings of the application's
// ini file, section "Scripts": "InstructionBudget", the instructions one call or resume may run (0
// for no budget), "TimeLimitSeconds", the seconds one call or resume of a budgeted script may run
// (0 for no limit), and "MemoryLimitMB", the megabytes a script state may hold while its scripts
// run (0 for no cap). An entry that is absent keeps its default; one that is not a whole number in
// range is reported on the console and keeps its default too.
#pragma once

class cJNString;

// Reads the entries and makes them the defaults of the script states made from now on.
void VX9ApplyScriptLimitSettings(const cJNString& iniPath);
