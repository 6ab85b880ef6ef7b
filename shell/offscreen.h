// Offscreen pictures: a framebuffer object of a fixed size bound in place
// of the window's buffers, so that a picture comes out at exactly that size
// whatever the window or the desktop.
#pragma once
#include <vector>

// Creates and binds a width x height framebuffer (RGBA8 colour, depth and
// stencil) for all drawing and reading, and makes it the screen size the
// engine works with. Fatal when the driver cannot provide one.
void moskOpenOffscreen(int width, int height);
// The current picture as width x height RGB bytes, top row first.
std::vector<unsigned char> moskReadPicture();
