// SPDX-License-Identifier: GPL-2.0-or-later
// Where the program and its tools find their data files (icons.dat,
// mouse.dat), wherever they are started from: the current folder first (a
// user's own file beside them wins), then the executable's own folder (a
// build folder), then <executable's folder>/../share/tonmera (an installed
// tree under any prefix, staged or moved, without rebuilding).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folders looked in, in order: ".", the executable's folder and
// <executable's folder>/../share/tonmera. Only "." when the executable's
// path cannot be read.
std::vector<std::string> data_folders();

// The path to open for the data file `name`: FOLDER/name in the first of
// `folders` that holds it as a file this process can read. A name with a '/'
// in it is a path and is taken as it stands; a name no folder holds is
// returned unchanged, so that opening it fails and the message names the
// file. Files found that none can be read: the first of them.
std::string find_data_file(std::string_view name, const std::vector<std::string>& folders);
// The same in data_folders().
std::string find_data_file(std::string_view name);

// What to say when the data file could not be opened: "File not found NAME"
// when no folder holds it, else "Cannot read PATH: REASON" of the first one
// found.
std::string data_file_failure(std::string_view name, const std::vector<std::string>& folders);
std::string data_file_failure(std::string_view name);

}   // namespace platform
