// SPDX-License-Identifier: GPL-2.0-or-later
// The widget gallery. Layout: a desktop window with a status line, and six
// panels in two rows: buttons and entry fields; icons and the movable frame;
// a switch group; a menu; a text window; pictures.
//
// Every drawing while the pointer is shown is bracketed by HideMouse and
// ShowMouse, as the widgets expect.
#include "gallery.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bgi.h"
#include "border.h"
#include "cp866.h"
#include "dbitmap.h"
#include "dosrt.h"
#include "gbutton.h"
#include "gdecwindow.h"
#include "gicon.h"
#include "ginput.h"
#include "gmenu.h"
#include "gpicture.h"
#include "gswitch.h"
#include "gtextwindow.h"
#include "mouse.h"
#include "mouse_1.h"
#include "platform/diagnostics.h"
#include "platform/i18n.h"
#include "platform/program.h"
#include "samples.h"

namespace gallery {
namespace {

constexpr int kPanelBody = 7;
constexpr int kBlueTitle = 1;
constexpr int kGreyTitle = 8;

GSAttr* Rect(int x, int y, int x1, int y1, int color) {
  auto* r = new GSAttr{};
  SetAttributes(r, int16_t(x), int16_t(y), int16_t(x1), int16_t(y1), int16_t(color));
  r->number = 0;
  return r;
}

// The size of an icon record; {0, 0} when the file cannot give it (the icon
// made from it then stops the program with the reason).
Coor IconSize(const char* file, int number) {
  Coor size{0, 0};
  std::FILE* f = OpenIconFile(file);
  if (f == nullptr) return size;
  std::vector<int8_t> pixels;
  int record = 0;
  if (ReadIconRecord(f, int16_t(number), size, pixels, record) != IconRead::Ok) size = Coor{0, 0};
  std::fclose(f);
  return size;
}

// The strict inside test of the button helper: the pointer on the widget
// rather than on its outline.
bool Over(const GSAttr* r) {
  const int x = M->GetMouseX(), y = M->GetMouseY();
  return r->x < x && x < r->x1 && r->y < y && y < r->y1;
}

class Gallery {
 public:
  bool Build(std::string& error);
  void Run();
  ~Gallery();

 private:
  // Records are kept apart from the widgets: a widget never owns its record.
  GSAttr* Record(int x, int y, int x1, int y1, int color) {
    records_.emplace_back(Rect(x, y, x1, y1, color));
    return records_.back().get();
  }
  template <class W>
  W* Keep(W* w) {
    widgets_.emplace_back(w);
    return w;
  }
  void Label(int x, int y, const char* text, int color = 0) {
    setcolor(color);
    outtextxy(x, y, text);
  }
  void Status(const std::string& text);
  void OnPress();
  void OnButton(GButton* b);
  void DragFrame();
  void FollowMenu();
  void WaitRelease();
  void PaintCanvas();

  SampleFiles files_;
  std::string sample_folder_;   // removed with the gallery
  std::vector<std::unique_ptr<GSAttr>> records_;
  std::vector<std::unique_ptr<GWindow>> widgets_;

  GDecWindow* desktop_ = nullptr;
  std::string status_;

  GButton* plain_ = nullptr;
  GButton* second_ = nullptr;
  GButton* lock_ = nullptr;
  GInput* number_field_ = nullptr;
  GInput* text_field_ = nullptr;
  char number_text_[6] = "400";
  char free_text_[15] = {};

  struct IconItem {
    GIcon* icon;
    int record;
  };
  std::vector<IconItem> framed_icons_;
  std::vector<IconItem> bare_icons_;

  GSAttr* canvas_ = nullptr;
  GSAttr* frame_where_ = nullptr;
  std::unique_ptr<Border> frame_;

  GSwitch* switches_ = nullptr;
  std::vector<Switch_typ*> items_;   // owned by switches_

  GSAttr* menu_where_ = nullptr;
  GMenu* menu_ = nullptr;
  bool menu_hover_ = false;
};

bool Gallery::Build(std::string& error) {
  // Samples of its own, away from wherever the gallery was started, in a
  // folder made for this run: in a shared temporary folder a name known in
  // advance could be taken by someone else's links.
  std::string folder = (std::filesystem::temp_directory_path() / "tonmera-gallery-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    error = i18n::format(i18n::tr_utf8("cannot create a folder for the samples in %s: %s"),
                         std::filesystem::temp_directory_path().string().c_str(), std::strerror(errno));
    return false;
  }
  sample_folder_ = folder;
  if (!WriteSampleFiles(folder, files_, error)) return false;
  std::strcpy(free_text_, i18n::tr("Тонмера"));

  desktop_ = Keep(new GDecWindow(Record(0, 0, 639, 479, 3), i18n::tr("Tonmera: галерея виджетов"), kBlueTitle));
  status_ = i18n::tr("Наведите указатель на виджет и щёлкните.");
  desktop_->AddStatusBar(status_.c_str());

  // Buttons and entry fields.
  Keep(new GDecWindow(Record(6, 24, 211, 238, kPanelBody), i18n::tr("Кнопки и поля"), kBlueTitle));
  plain_ = Keep(new GButton(Record(16, 54, 106, 76, 0), i18n::tr("Кнопка")));
  second_ = Keep(new GButton(Record(112, 54, 202, 76, 0), i18n::tr("Вторая")));
  second_->LockButton();
  lock_ = Keep(new GButton(Record(16, 84, 202, 106, 0), i18n::tr("Отпереть вторую")));
  Label(16, 125, i18n::tr("Число:"));
  number_field_ = Keep(new GInput(Record(80, 119, 132, 137, 1), number_text_, 5));
  number_field_->ReturnText(number_text_);
  Label(16, 155, i18n::tr("Текст:"));
  text_field_ = Keep(new GInput(Record(80, 149, 202, 167, 0), free_text_, 14));
  text_field_->ReturnText(free_text_);
  Label(16, 184, i18n::tr("Щелчок по полю -"));
  Label(16, 196, i18n::tr("правка; Enter или"));
  Label(16, 208, i18n::tr("Esc - конец правки."));

  // Icons, framed and bare, and the canvas of the movable frame.
  Keep(new GDecWindow(Record(216, 24, 421, 238, kPanelBody), i18n::tr("Значки и рамка"), kGreyTitle));
  {
    // Sizes of icon records 0 to 4, as icons.dat holds them: the frame is
    // fitted to them, but drawn over the rectangle as given first.
    int widths[5], heights[5];
    for (int k = 0; k < 5; ++k) {
      const Coor size = IconSize("icons.dat", k);
      widths[k] = size.width;
      heights[k] = size.height;
    }
    int total = 0;
    for (int w : widths) total += w + 5;
    total += 4 * 8;
    int x = 318 - total / 2;
    for (int k = 0; k < 5; ++k) {
      const int y = 52 + (25 - heights[k]) / 2;
      framed_icons_.push_back(
          {Keep(new GIcon(Record(x, y, x + widths[k] + 4, y + heights[k] + 4, kPanelBody), "icons.dat", int16_t(k))),
           k});
      bare_icons_.push_back(
          {Keep(new GIcon(Record(x + 2, 90, x + 2 + widths[k] + 4, 90 + 25 + 4, 1), "icons.dat", int16_t(k))), k});
      x += widths[k] + 5 + 8;
    }
    bare_icons_.push_back({Keep(new GIcon(Record(248, 122, 248 + 144, 122 + 48, 1), "icons.dat", 5)), 5});
  }
  canvas_ = Record(224, 170, 413, 232, 0);
  PaintCanvas();
  frame_where_ = Record(262, 188, 374, 214, 0);
  frame_ = std::make_unique<Border>(frame_where_, 4);

  // The switch group: a radio choice of intervals.
  Keep(new GDecWindow(Record(426, 24, 633, 238, kPanelBody), i18n::tr("Переключатели"), kBlueTitle));
  switches_ = Keep(new GSwitch(Record(434, 48, 625, 230, kPanelBody), kPanelBody));
  {
    const char* names[] = {i18n::tr("Прима"),  i18n::tr("Секунда"), i18n::tr("Терция"),
                           i18n::tr("Кварта"), i18n::tr("Квинта"),  i18n::tr("Большая секста в две строки")};
    for (int i = 0; i < 6; ++i) {
      auto* s = new Switch_typ{};
      s->x = 444;
      s->y = int16_t(58 + 28 * i);
      s->x1 = 620;
      s->y1 = int16_t(i < 5 ? s->y + 24 : 230);
      s->color = 0;
      std::snprintf(s->Name, sizeof s->Name, "%s", names[i]);
      items_.push_back(s);
      switches_->AddItem(s);
    }
    switches_->ClickButton(items_[2]);
  }

  // The menu.
  Keep(new GDecWindow(Record(6, 242, 211, 454, kPanelBody), i18n::tr("Меню"), kGreyTitle));
  {
    const char* entries[] = {i18n::tr("Прослушать"), i18n::tr("Интервал"), i18n::tr("Повтор"), MenuSeparator,
                             i18n::tr("Камертон"),   i18n::tr("Проверка"), MenuSeparator,      i18n::tr("О программе")};
    const int n = int(std::size(entries));
    menu_where_ = Record(14, 268, 203, 268 + 13 * n + 12, kPanelBody);
    menu_ = Keep(new GMenu(menu_where_, 0));
    for (const char* e : entries) menu_->AddToMenu(e);
  }
  Label(14, 400, i18n::tr("Подсветка следует"));
  Label(14, 412, i18n::tr("за указателем;"));
  Label(14, 424, i18n::tr("щелчок - выбор."));

  // The text window.
  Keep(new GDecWindow(Record(216, 242, 421, 454, kPanelBody), i18n::tr("Текст"), kBlueTitle));
  Keep(new GTextWindow(Record(224, 268, 413, 446, 9), files_.text.c_str(), 0));

  // Pictures: an 8-bit one scaled, a 4-bit one at natural size, the plainer
  // picture widget, and a file that is not there.
  Keep(new GDecWindow(Record(426, 242, 633, 454, kPanelBody), i18n::tr("Картинки"), kGreyTitle));
  Keep(new GPicture(Record(434, 268, 534, 346, kPanelBody), files_.picture8.c_str()));
  Label(434, 351, i18n::tr("8 бит"));
  Keep(new GPicture(Record(552, 268, 609, 309, kPanelBody), files_.picture4.c_str()));
  Label(552, 314, i18n::tr("4 бит"));
  Keep(new DBitMap(Record(434, 370, 485, 406, kPanelBody), files_.picture4.c_str()));
  Label(434, 411, i18n::tr("DBitMap"));
  Label(552, 339, i18n::tr("Нет файла"));
  Keep(new GPicture(Record(552, 352, 625, 446, kPanelBody), files_.missing.c_str()));
  return true;
}

// A checkerboard of cyans, with a hint, under the movable frame.
void Gallery::PaintCanvas() {
  const GSAttr& c = *canvas_;
  for (int y = c.y; y <= c.y1; y += 8)
    for (int x = c.x; x <= c.x1; x += 8) {
      setfillstyle(SOLID_FILL, ((x - c.x) / 8 + (y - c.y) / 8) % 2 ? 3 : 11);
      bar(x, y, std::min<int>(x + 7, c.x1), std::min<int>(y + 7, c.y1));
    }
  Label(c.x + 46, c.y + 27, i18n::tr("Тяните рамку"));
}

Gallery::~Gallery() {
  frame_.reset();   // puts the canvas back under its edges
  // Widgets first, then the records they point at.
  while (!widgets_.empty()) widgets_.pop_back();
  records_.clear();
  std::error_code ignored;
  if (!sample_folder_.empty()) std::filesystem::remove_all(sample_folder_, ignored);
}

void Gallery::Status(const std::string& text) {
  status_ = text;
  M->HideMouse();
  desktop_->AddStatusBar(status_.c_str());
  M->ShowMouse();
}

void Gallery::WaitRelease() {
  while (M->LeftPressed()) {
    M->DoMouse();
    FollowMenu();
  }
}

void Gallery::OnButton(GButton* b) {
  if (b == plain_) {
    Status(i18n::tr("Нажата кнопка \"Кнопка\"."));
  } else if (b == second_) {
    Status(i18n::tr("Нажата кнопка \"Вторая\"."));
  } else if (b == lock_) {
    M->HideMouse();
    if (second_->locked) {
      second_->UnLockButton();
      lock_->title = i18n::tr("Запереть вторую");
    } else {
      second_->LockButton();
      lock_->title = i18n::tr("Отпереть вторую");
    }
    lock_->Repaint();
    M->ShowMouse();
    Status(second_->locked ? i18n::tr("Кнопка \"Вторая\" заперта.") : i18n::tr("Кнопка \"Вторая\" отперта."));
  }
}

void Gallery::OnPress() {
  for (GButton* b : {plain_, second_, lock_}) {
    if (!Over(b->Attributes)) continue;
    if (b->locked)
      Status(i18n::tr("Кнопка заперта: нажатие не действует."));
    else if (CheckButtonPressed(b))
      OnButton(b);
    WaitRelease();
    return;
  }
  if (CheckInput(number_field_)) {
    Status(std::string(i18n::tr("Число: ")) + number_text_);
    WaitRelease();
    return;
  }
  if (CheckInput(text_field_)) {
    Status(std::string(i18n::tr("Текст: ")) + free_text_);
    WaitRelease();
    return;
  }
  for (const IconItem& i : framed_icons_) {
    if (!Over(i.icon->Attributes)) continue;
    if (CheckButtonPressed(i.icon)) Status(i18n::tr("Значок в рамке, запись ") + std::to_string(i.record) + ".");
    WaitRelease();
    return;
  }
  for (const IconItem& i : bare_icons_) {
    if (!InWindow(i.icon->Attributes)) continue;
    Status(i18n::tr("Значок без рамки, запись ") + std::to_string(i.record) + ".");
    WaitRelease();
    return;
  }
  if (InWindow(frame_where_)) {
    DragFrame();
    return;
  }
  for (Switch_typ* s : items_) {
    GSAttr area{s->x, int16_t(s->y - 3), s->x1, s->y1, 0, 0};
    if (!InWindow(&area)) continue;
    M->HideMouse();
    switches_->ClickButton(s);
    M->ShowMouse();
    Status(i18n::tr("Выбран переключатель: ") + std::string(s->Name));
    WaitRelease();
    return;
  }
  if (InWindow(menu_where_)) {
    const int chosen = menu_->GetSelected();
    if (chosen >= 0) Status(i18n::tr("Выбран пункт меню: ") + std::string(menu_->Names[chosen]));
    WaitRelease();
    return;
  }
  WaitRelease();
}

// The frame follows the pointer while the button is held, inside its canvas.
void Gallery::DragFrame() {
  GSAttr& f = *frame_where_;
  const int w = f.x1 - f.x, h = f.y1 - f.y;
  const int grab_x = M->GetMouseX() - f.x, grab_y = M->GetMouseY() - f.y;
  while (M->LeftPressed()) {
    M->DoMouse();
    const int x = std::clamp(M->GetMouseX() - grab_x, canvas_->x + 1, canvas_->x1 - 1 - w);
    const int y = std::clamp(M->GetMouseY() - grab_y, canvas_->y + 1, canvas_->y1 - 1 - h);
    if (x == f.x && y == f.y) continue;
    M->HideMouse();
    SetAttributes(&f, int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h), f.color);
    frame_->Repaint();
    M->ShowMouse();
  }
  char where[64];
  std::snprintf(where, sizeof where, " (%d, %d)-(%d, %d).", f.x, f.y, f.x1, f.y1);
  Status(i18n::tr("Рамка перемещена:") + std::string(where));
}

// The menu's highlight follows the pointer and goes when the pointer leaves.
void Gallery::FollowMenu() {
  if (InWindow(menu_where_)) {
    M->HideMouse();
    menu_->Goto(int16_t(M->GetMouseX()), int16_t(M->GetMouseY()));
    M->ShowMouse();
    menu_hover_ = true;
  } else if (menu_hover_) {
    M->HideMouse();
    menu_->PrintSelected(-1);
    M->ShowMouse();
    menu_hover_ = false;
  }
}

void Gallery::Run() {
  for (;;) {
    if (M->DoMouse()) FollowMenu();
    if (M->LeftPressed()) OnPress();
  }
}

}   // namespace

int GalleryProgram() {
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  auto* g = new Gallery;
  std::string error;
  if (!g->Build(error)) {
    delete g;
    closegraph();
    platform::report(error);
    return 1;
  }
  M = new Mouse;
  M->SetCursor("mouse.dat", 0);
  M->ShowMouse();
  try {
    g->Run();
  } catch (const platform::WindowClosed&) {}
  M->HideMouse();
  delete g;
  delete M;
  M = nullptr;
  closegraph();
  return 0;
}

}   // namespace gallery
