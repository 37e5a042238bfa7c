// Checks of an exemplar source's property values that the game's text reader does not make: it
// reads an integer as far as its digits go and cuts it to the property's width, and a Bool as
// True only when it begins with "true", so a slip in a source (300 for a Uint8, "1O" for 10, "1"
// for True) would be packed as another value without a word.
#pragma once

#include <string>

// Empty when the value of a property line ("Uint8:0:{0x2c}", what follows the "=") is sound, else
// why not. The elements of an 8-, 16- or 32-bit integer are whole numbers within their type:
// decimal (with "-" for the signed types) or hexadecimal as the game reads them, the signed types'
// hexadecimal also in the sign-extended 32-bit form the game writes. A Bool's are True or False in
// any case. Values of other types are left to the game's reader.
std::string VXCheckPropertyValue(const std::string& value);
