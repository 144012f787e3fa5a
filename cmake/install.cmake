# Install rules for the program `tarnvell` (define the target before including this file), the
# CTest check of the desktop metadata, and the Debian package (cmake/package.cmake).
#
# Under the prefix:
#   bin/tarnvell
#   share/tarnvell/docs/help.pdf           the resource directory, found as <exe>/../share/tarnvell
#   share/applications/com.bramwick.tarnvell.desktop
#   share/metainfo/com.bramwick.tarnvell.metainfo.xml
#   share/mime/packages/com.bramwick.tarnvell.xml  the checksum lists' MIME type
#   share/icons/hicolor/{32x32,128x128,256x256}/apps/com.bramwick.tarnvell.png
#   share/icons/hicolor/scalable/apps/com.bramwick.tarnvell.svg
#   share/doc/tarnvell/copyright           the GPLv3 text
#   share/nemo/actions/tarnvell-*.nemo_action, share/kio/servicemenus/tarnvell-*.desktop
#                                          the Nemo and Dolphin menus (filemanager/CMakeLists.txt)
#
# and, in the install component "nautilus" (the package tarnvell-nautilus), the Nautilus extension
# in Nautilus's extension folder, lib/<multiarch>/nautilus/extensions-4/libtarnvell-nautilus.so.
#
# Everything else is in the install component "tarnvell"; the packages take only these components,
# so install rules of third-party subprojects never end up in them.

include_guard(GLOBAL)

if(NOT TARGET tarnvell)
  message(FATAL_ERROR "cmake/install.cmake needs the executable target tarnvell; include it "
                      "after add_executable(tarnvell ...)")
endif()

get_filename_component(TARNVELL_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(TARNVELL_APP_ID com.bramwick.tarnvell)
set(TARNVELL_INSTALL_COMPONENT tarnvell)

# The help document is printed from docs/help.html by the build itself (WeasyPrint, from Debian's
# archive), so the PDF that is shipped never lags behind the page. Without WeasyPrint the copy
# in docs/ is shipped instead; it is the one a build-tree run (make run) opens, and
# scripts/make-help-pdf prints it the same way.
find_program(TARNVELL_WEASYPRINT weasyprint)
set(TARNVELL_HELP_PDF ""
    CACHE FILEPATH "The help document shipped in the resource directory; empty: the one printed")
set(TARNVELL_PRINTED_HELP_PDF "${CMAKE_BINARY_DIR}/docs/help.pdf")
if(TARNVELL_HELP_PDF)
  set(TARNVELL_SHIPPED_HELP_PDF "${TARNVELL_HELP_PDF}")
elseif(TARNVELL_WEASYPRINT)
  add_custom_command(
    OUTPUT "${TARNVELL_PRINTED_HELP_PDF}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/docs"
    COMMAND "${TARNVELL_WEASYPRINT}" --quiet "${TARNVELL_SOURCE_ROOT}/docs/help.html"
            "${TARNVELL_PRINTED_HELP_PDF}"
    DEPENDS "${TARNVELL_SOURCE_ROOT}/docs/help.html"
    COMMENT "Printing the help document"
    VERBATIM)
  add_custom_target(tarnvell_help_pdf ALL DEPENDS "${TARNVELL_PRINTED_HELP_PDF}")
  # The package builds the program alone (make package names no other target): the printed help
  # comes with it, or cpack finds nothing to install.
  add_dependencies(tarnvell tarnvell_help_pdf)
  set(TARNVELL_SHIPPED_HELP_PDF "${TARNVELL_PRINTED_HELP_PDF}")
else()
  message(STATUS "weasyprint not found: the help document in docs/ is shipped as it is")
  set(TARNVELL_SHIPPED_HELP_PDF "${TARNVELL_SOURCE_ROOT}/docs/help.pdf")
endif()

install(TARGETS tarnvell
        RUNTIME DESTINATION bin
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

install(FILES "${TARNVELL_SHIPPED_HELP_PDF}"
        DESTINATION share/tarnvell/docs
        RENAME help.pdf
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

install(FILES "${TARNVELL_SOURCE_ROOT}/packaging/${TARNVELL_APP_ID}.desktop"
        DESTINATION share/applications
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

install(FILES "${TARNVELL_SOURCE_ROOT}/packaging/${TARNVELL_APP_ID}.metainfo.xml"
        DESTINATION share/metainfo
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

install(FILES "${TARNVELL_SOURCE_ROOT}/packaging/${TARNVELL_APP_ID}.mime.xml"
        DESTINATION share/mime/packages
        RENAME ${TARNVELL_APP_ID}.xml
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES "${TARNVELL_SOURCE_ROOT}/icons/${file}"
          DESTINATION share/icons/hicolor/${size}/apps
          RENAME ${TARNVELL_APP_ID}.png
          COMPONENT ${TARNVELL_INSTALL_COMPONENT})
endforeach()

install(FILES "${TARNVELL_SOURCE_ROOT}/icons/icon.svg"
        DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${TARNVELL_APP_ID}.svg
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

# Debian looks for a package's licence terms here.
install(FILES "${TARNVELL_SOURCE_ROOT}/LICENSE"
        DESTINATION share/doc/tarnvell
        RENAME copyright
        COMPONENT ${TARNVELL_INSTALL_COMPONENT})

# Tests are only generated where enable_testing() was called at the top level.
add_test(NAME validate-metadata
         COMMAND "${TARNVELL_SOURCE_ROOT}/scripts/validate-metadata" "${PROJECT_VERSION}")
set_tests_properties(validate-metadata PROPERTIES LABELS packaging SKIP_RETURN_CODE 77)

# The shipped help document, read back as text, has a section for every page.
add_test(NAME help-pdf-covers-every-page
         COMMAND "${TARNVELL_SOURCE_ROOT}/scripts/check-help-pdf" "${TARNVELL_SHIPPED_HELP_PDF}")
set_tests_properties(help-pdf-covers-every-page PROPERTIES LABELS packaging SKIP_RETURN_CODE 77)

include("${CMAKE_CURRENT_LIST_DIR}/package.cmake")
