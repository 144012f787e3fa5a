# The Debian package tarnvell_<version>_<arch>.deb, built with `cpack` in the build directory.
# Runtime dependencies come from dpkg-shlibdeps (package dpkg-dev), so the Depends line follows
# whatever the program actually links. Included from cmake/install.cmake.

include_guard(GLOBAL)

if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "cmake/package.cmake needs the project version: project(... VERSION x.y.z)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnvell)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Bramwick)
set(CPACK_PACKAGE_CONTACT "Bramwick <hello@bramwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File and text hash calculator")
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

# Only the program's own component: a vendored test framework's install rules stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${TARNVELL_INSTALL_COMPONENT};/")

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
# Refresh the MIME and desktop-entry caches on install and removal (packaging/debian/).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${TARNVELL_SOURCE_ROOT}/packaging/debian/postinst"
                                       "${TARNVELL_SOURCE_ROOT}/packaging/debian/postrm")

include(CPack)
