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

// Fill styles used by setfillstyle.
enum { EMPTY_FILL = 0, SOLID_FILL = 1, USER_FILL = 12 };
// Line styles used by setlinestyle.
enum { SOLID_LINE = 0, DOTTED_LINE = 1 };
// putimage modes; only COPY_PUT is needed.
enum { COPY_PUT = 0 };
// graphresult codes.
enum { grOk = 0, grNotDetected = -2 };

struct viewporttype {
  int left, top, right, bottom;
  int clip;
};

void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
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
