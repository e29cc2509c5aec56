# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package: cpack -G DEB in the build folder writes
# tonmera_VERSION_ARCH.deb from what `cmake --install` puts in place.

# The package's documentation: the copyright in Debian's machine-readable
# form, the changelog compressed as Debian installs it, the user's guide.
set(TONMERA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tonmera)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${TONMERA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonmera)
set(CPACK_PACKAGE_VENDOR "The Tonmera team")
set(CPACK_PACKAGE_CONTACT "The Tonmera team <${TONMERA_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ear trainer for notes and intervals played on an FM synthesiser")
set(CPACK_PACKAGE_DESCRIPTION
"Tonmera plays a random sequence of up to 18 notes, or of two-note chords,
on an emulated OPL2 FM synthesiser, and you name each note on two on-screen
keyboards of Russian solfege keys, then check your answers position by
position.

It is a port of a classic DOS program to the Linux desktop: the same
640x480 16-colour screen, pixel for pixel, with its own widgets and mouse
pointer, and the same FM sound. Its labels are in Russian, or in English
(keys named C to B) in an English locale or with --lang en.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TONMERA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
