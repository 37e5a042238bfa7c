// Makes the property classes creatable through the object model: the resource library's director
// takes over the exemplar and cohort factories, the exemplar cache and the colour customizer from
// the placeholders it was filled with.
#pragma once

// The exemplar factory (0x453429B3), the cohort factory (0x053429C8), the exemplar cache
// (0x252EA0DF) and the colour customizer (0xA73B81F0). Safe to call more than once; true when every
// class was taken over.
bool VX9RegisterPropsClasses();
