// SPDX-License-Identifier: GPL-2.0-or-later
// The gallery's sample files: a text file and two BMP pictures, written at
// start into a folder of the gallery's own.
#pragma once

#include <string>

namespace gallery {

struct SampleFiles {
  std::string text;       // CP866 text with CR LF line ends and a tab
  std::string picture8;   // 8-bit BMP, 64 x 48, 256-colour palette
  std::string picture4;   // 4-bit BMP, 48 x 32, the 16 standard colours
  std::string missing;    // a path where no file is
};

// Writes the samples into folder (created when missing). false with a
// message when a file cannot be written.
bool WriteSampleFiles(const std::string& folder, SampleFiles& out, std::string& error);

}   // namespace gallery
