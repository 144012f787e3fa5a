# The file managers' words come from the page's message tables through filemanager/texts.mjs, run
# with node at build time (the page's build needs node anyway). Included where its output is made:
# core/filemanager (the extensions' table) and filemanager/ (the Nemo and Dolphin menus).
find_program(TARNVELL_NODE node REQUIRED)
set(TARNVELL_LOCALES_DIR ${PROJECT_SOURCE_DIR}/ui/src/i18n/locales)
file(GLOB TARNVELL_LOCALE_TABLES CONFIGURE_DEPENDS ${TARNVELL_LOCALES_DIR}/*.ts)
list(FILTER TARNVELL_LOCALE_TABLES EXCLUDE REGEX "\\.test\\.ts$")
set(TARNVELL_TEXTS_SCRIPT ${PROJECT_SOURCE_DIR}/filemanager/texts.mjs)
