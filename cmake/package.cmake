# The Debian packages, built with `cpack` in the build directory: tarnvell_<version>_<arch>.deb (the
# program, its menus for Nemo and Dolphin, which are inert without their file managers) and
# tarnvell-{nautilus,thunar,caja}_<version>_<arch>.deb (the extensions, apart so that the program
# never pulls a file manager in). Runtime dependencies come from dpkg-shlibdeps (package dpkg-dev), so
# the Depends lines follow whatever each actually links. Included from cmake/install.cmake.

include_guard(GLOBAL)

if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "cmake/package.cmake needs the project version: project(... VERSION x.y.z)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnvell)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Bramwick)
set(CPACK_PACKAGE_CONTACT "Bramwick <hello@bramwick.example>")
# Each package's description starts with its own summary line; CPack would put this one line in
# front of every package's, so it is left to CPack's default, which CPack knows not to prepend.
set(TARNVELL_PACKAGE_SUMMARY "File and text hash calculator")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnvell computes checksums and cryptographic digests of files and texts with nineteen\n"
    "algorithms (SHA-2, SHA-3, BLAKE2, BLAKE3, MD5, SHA-1, RIPEMD-160, CRCs, XXH3-64 and\n"
    "more), hashes large files on several threads, compares results with an expected hash\n"
    "and exports them as CSV, JSON, HTML or plain text. Whole folders are hashed on every\n"
    "core, checksum lists (SHA256SUMS, B3SUMS, SFV and kin) are written and verified, with\n"
    "their OpenPGP, signify or minisign signatures checked against the keys the user trusts,\n"
    "and files and folders open in it from the file manager or the command line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${TARNVELL_SOURCE_ROOT}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package per component, and only the project's own components: a vendored test framework's
# install rules stay out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL ${TARNVELL_INSTALL_COMPONENT} nautilus thunar caja)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_DEBIAN_TARNVELL_PACKAGE_NAME tarnvell)
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_NAME tarnvell-nautilus)
set(CPACK_COMPONENT_TARNVELL_DESCRIPTION "${TARNVELL_PACKAGE_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_NAUTILUS_DESCRIPTION
    "Tarnvell in Nautilus: hash, verify and compare from the context menu\n"
    "Adds Calculate Hashes, Verify Checksums and Compare to the context menu of Nautilus\n"
    "(43 and later) and a Checksums section to a file's Properties: SHA-256 or the\n"
    "algorithms chosen in Tarnvell's settings, calculated in the background, with the\n"
    "verdict of a digest published beside the file, such as a SHA256SUMS that names it.")
string(REPLACE ";" "" CPACK_COMPONENT_NAUTILUS_DESCRIPTION "${CPACK_COMPONENT_NAUTILUS_DESCRIPTION}")
foreach(manager IN ITEMS thunar caja)
  string(TOUPPER ${manager} component)
  set(name "Thunar")
  if(manager STREQUAL "caja")
    set(name "Caja")
  endif()
  set(CPACK_COMPONENT_${component}_DESCRIPTION
      "Tarnvell in ${name}: hash, verify and compare from the context menu\n"
      "Adds Calculate Hashes, Verify Checksums and Compare to the context menu of ${name}:\n"
      "the items open the selection in Tarnvell, as in Nautilus, Nemo and Dolphin.")
  string(REPLACE ";" "" CPACK_COMPONENT_${component}_DESCRIPTION
         "${CPACK_COMPONENT_${component}_DESCRIPTION}")
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME tarnvell-${manager})
  set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${manager}, tarnvell (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_${component}_PACKAGE_SECTION utils)
endforeach()
# The extension is of no use without Nautilus, and it starts the program of the same version.
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_DEPENDS "nautilus (>= 43), tarnvell (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_NAUTILUS_PACKAGE_SECTION gnome)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Bramwick <hello@bramwick.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The maker's web site, when the build names one (TARNVELL_WEBSITE_URL); no field otherwise.
if(TARNVELL_WEBSITE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNVELL_WEBSITE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GPGME (found by dpkg-shlibdeps) checks OpenPGP signatures by running gpg, which no library
# dependency brings.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Refresh the MIME and desktop-entry caches on install and removal (packaging/debian/); the
# extension's package has nothing to refresh.
set(CPACK_DEBIAN_TARNVELL_PACKAGE_CONTROL_EXTRA "${TARNVELL_SOURCE_ROOT}/packaging/debian/postinst"
                                                "${TARNVELL_SOURCE_ROOT}/packaging/debian/postrm")

include(CPack)
