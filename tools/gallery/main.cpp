// tonmera-gallery [--scale N]: the widget library at work in a window.
#include <unistd.h>

#include <climits>
#include <string>

#include "gallery.h"
#include "platform/session.h"

int main(int argc, char** argv) {
  // The gallery reads mouse.dat and icons.dat beside itself, wherever it is
  // started from.
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, std::size_t(n));
    dir.erase(dir.find_last_of('/') + 1);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      // Stays in the current folder, which may hold the data files too.
    }
  }
  return platform::main(argc, argv, gallery::gallery_program, "Tonmera widget gallery");
}
