// Setting render properties by name, as the application's ini file, the command line, the effects
// texts and cheat codes do it: the name is tried as a boolean, then as an integer, then as a real;
// the value text goes through the resource-script parsers (booleans: true, on, false, off or a
// number; integers and reals: arithmetic expressions). A boolean given an empty value is toggled.
//
// A value text that does not parse leaves the property as it was and is reported with the parser's
// reason, so one bad entry never stops the others from being applied.
#pragma once

#include "util/text/jn_string.h"

class cIVX9RenderProperties;
class cIKWCmdLine;
class cJNIniFile;
class cIKWMessageServer2;

enum class eVX9RenderPropertySet {
    kSet,         // the property was set
    kUnknownName, // no kind knows the name
    kBadValue,    // the value text did not parse; nothing was changed
};

// Sets one property. `error` (optional) receives the parser's message for kBadValue.
eVX9RenderPropertySet VX9SetRenderPropertyByName(cIVX9RenderProperties* properties, const cJNString& name,
                                                 const cJNString& value, cJNString* error = nullptr);

// Sets a property by name and, when one was set, posts the render-properties-changed message
// (0xC9F775BB) through the server (QP::spMS2 when null; nothing is posted without one). True when
// a property was set.
bool VX9SetRenderPropertyAndAnnounce(cIVX9RenderProperties* properties, const cJNString& name,
                                     const cJNString& value, cIKWMessageServer2* server = nullptr);

// Applies every entry of the ini file's section "Render Properties" (key = name), then every
// command-line switch "PaintKnobs:name,value" (split at the first comma, else at the first blank),
// removing each such switch from the command line. Posts one changed message when anything was set.
// Returns the number of properties set.
uint32 VX9ReadTunableRenderProperties(cIVX9RenderProperties* properties, cJNIniFile* ini, cIKWCmdLine* commandLine,
                                      cIKWMessageServer2* server = nullptr);
