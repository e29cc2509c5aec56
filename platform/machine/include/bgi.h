// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics services with the semantics of the DOS BGI library, on the
// 640x480 16-colour screen of the emulated VGA.
//
// Coordinates given to drawing calls are relative to the current viewport;
// corners are inclusive; fill patterns are aligned to the screen origin; text
// is placed by its top-left corner with the default 8x8 font. The pen colour,
// fill and line style persist between calls. Colour numbers are kept as given
// (getcolor returns them) and reach the framebuffer cut to their low 4 bits.
#pragma once

#include <cstdint>

// Fill styles used by setfillstyle; other styles are refused with grError.
enum { EMPTY_FILL = 0, SOLID_FILL = 1, USER_FILL = 12 };
// Line styles used by setlinestyle. Patterns run from the line's first point,
// most significant bit first: dotted 0xCCCC, center 0xFC78, dashed 0xF8F8,
// user bits from the upattern argument. Lines are always one pixel wide.
enum { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
// putimage modes; only COPY_PUT is needed.
enum { COPY_PUT = 0 };
// The one text font: the 8x8 bitmap font, scaled by whole factors 1..10.
enum { DEFAULT_FONT = 0, HORIZ_DIR = 0 };
// initgraph results: the VGA driver in its 640x480 16-colour mode.
enum { DETECT = 0, VGA = 9, VGAHI = 2 };
// graphresult codes; graphresult returns the last one and clears it.
enum { grOk = 0, grNotDetected = -2, grFontNotFound = -8, grError = -11 };

struct viewporttype {
  int left, top, right, bottom;
  int clip;
};

// Graphics mode: screen cleared to 0, the standard colour table reloaded as a
// mode set does, colour 15, solid fill in 15, solid lines, whole-screen
// viewport with clipping, default font at size 1; *graphdriver = VGA,
// *graphmode = VGAHI. No driver file is read. When the backend cannot show
// graphics, the text screen stays, *graphdriver and graphresult give
// grNotDetected.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
// Back to 80x25 text mode, cleared, cursor at the top left in the normal shape.
void closegraph();
int graphresult();
int getmaxx();
int getmaxy();

void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void setfillpattern(const char* upattern, int color);
void setlinestyle(int linestyle, unsigned upattern, int thickness);

void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);

// Screen image blocks: imagesize bytes, written by getimage, read by putimage.
// The block is uint16 width, uint16 height (little-endian) and the colour
// numbers row by row. Pixels outside the screen, or outside the viewport when
// clipping is on, are neither read (getimage stores 0) nor written.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

void getviewsettings(viewporttype* viewport);
void setviewport(int left, int top, int right, int bottom, int clip);

void settextstyle(int font, int direction, int charsize);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// Sets colour table entry colornum to 6-bit red, green, blue.
void setrgbpalette(int colornum, int red, int green, int blue);
