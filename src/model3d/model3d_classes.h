// Registers the model library's creatable classes (the camera, the material manager, the texture
// binding factory, the model and texture resource factories in the game's director, the sprite
// animation factory in the resource library's) in place of the placeholders they were filled
// with, so that start-up makes the two services and the resource manager the factories by class
// id; and serves the terrain brushes' falloff textures (textures/y3d_falloff_textures.h).
#pragma once

// True when the director took every class over.
bool VX9RegisterModel3DClasses();
