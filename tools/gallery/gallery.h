// The widget gallery: every widget of the library on one screen, working
// with the mouse.
#pragma once

namespace gallery {

// The program run by the platform: builds the screen, follows the mouse
// until the window is closed, cleans up and returns 0. Reads mouse.dat and
// icons.dat from the current folder and writes its sample files into
// gallery-files/ there.
int gallery_program();

}  // namespace gallery
