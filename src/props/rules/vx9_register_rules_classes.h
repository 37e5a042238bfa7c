// Makes the classes of the resource command language creatable through the object model: the
// resource library's director takes the file parser (0x5CF9459A) over from its placeholder.
#pragma once

// Safe to call more than once; true when the class was taken over.
bool VX9RegisterRulesClasses();
