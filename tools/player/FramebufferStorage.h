#pragma once
// The player decides its touches from the game's state, never from its pixels, so the frames of
// its rounds can be drawn into a framebuffer of one pixel: the engine does all of each frame's
// work, and the software rasteriser fills one pixel instead of the whole screen. The last frame,
// which a screenshot reads, is drawn at the view's size again.

#include <GLES2/gl2.h>

namespace player_tool {

// Gives the colour and depth-stencil renderbuffers of `framebuffer` storage of `width` x `height`
// pixels in their own formats. The bindings are left as they were.
void storeFramebuffer(GLuint framebuffer, GLsizei width, GLsizei height);

}  // namespace player_tool
