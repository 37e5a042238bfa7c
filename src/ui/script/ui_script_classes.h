// The classes of the UI script subsystem in the object model: the interpreter and its word table
// under the script director, the service, the control set, the legacy control and the custom window
// under the UI script director. The program calls this once at start, before the directors start.
#pragma once

bool KWRegisterUIScriptClasses();
