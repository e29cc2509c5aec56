// SPDX-License-Identifier: GPL-2.0-or-later
// The widget gallery: every widget of the library on one screen, working
// with the mouse.
#pragma once

namespace gallery {

// The program run by the platform: builds the screen, follows the mouse
// until the window is closed, cleans up and returns 0. Reads mouse.dat and
// icons.dat where the data lookup finds them and writes its sample files
// into a folder made for the run in the temporary folder
// (tonmera-gallery-XXXXXX), removed at the end.
int GalleryProgram();

}   // namespace gallery
