// SPDX-License-Identifier: GPL-2.0-or-later
// Libraries kept loaded to the end of the process in the sanitizer builds
// (see host.h).
#include "host/host.h"

// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TONMERA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONMERA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(TONMERA_ADDRESS_SANITIZER)
#define TONMERA_KEEP_LOADED 1
#endif

#ifdef TONMERA_KEEP_LOADED
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace platform::live::host {

#ifdef TONMERA_KEEP_LOADED

void keep_loaded_libraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // Opened again outside the walk, which holds the loader's lock: a library
  // already loaded gets its no-unload mark; nothing new is loaded.
  for (const std::string& name : names)
    if (void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(lib);
}

#else

void keep_loaded_libraries() {}

#endif

}   // namespace platform::live::host
