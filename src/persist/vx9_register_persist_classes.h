// Makes the classes of this subsystem that exist creatable through the object model: the resource
// manager's director takes them over from the placeholders it was filled with, and the resource
// library's director gets the way to register factories with the resource manager.
#pragma once

// The resource manager (0x656B8F27), the key list (0x656B8F2D) and the string resource factory
// (0x00436EB4). Safe to call more than once; true when every class was taken over.
bool VX9RegisterPersistClasses();
