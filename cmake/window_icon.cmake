# tarnvell_window_icon(OUT_VAR)
#
# Builds the embed_icon tool and adds a rule that turns icons/32x32.png into
# ${CMAKE_BINARY_DIR}/generated/window_icon.cc, which defines
# tarnvell::config::WINDOW_ICON_RGBA (core/config/window_icon.h). OUT_VAR receives the path of
# the generated file. Call it in the directory whose target compiles that file: a custom
# command's output is only known to targets of the same directory.

include_guard(GLOBAL)

# The project root, taken from this file's place so the rule finds the icon wherever it is
# included from.
get_filename_component(TARNVELL_WINDOW_ICON_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(tarnvell_window_icon OUT_VAR)
  set(root "${TARNVELL_WINDOW_ICON_ROOT}")
  set(icon "${root}/icons/32x32.png")
  set(generated_dir "${CMAKE_BINARY_DIR}/generated")
  set(output "${generated_dir}/window_icon.cc")

  if(NOT TARGET tarnvell_embed_icon)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TARNVELL_EMBED_ICON_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
    add_executable(tarnvell_embed_icon "${root}/core/config/tools/embed_icon.cc")
    target_compile_features(tarnvell_embed_icon PRIVATE cxx_std_20)
    target_link_libraries(tarnvell_embed_icon PRIVATE PkgConfig::TARNVELL_EMBED_ICON_PIXBUF)

    # A wrongly sized icon must stop the build rather than embed pixels the shell misreads.
    add_test(NAME embed-icon-rejects-wrong-size
             COMMAND tarnvell_embed_icon "${root}/icons/128x128.png"
                     "${CMAKE_BINARY_DIR}/embed-icon-test.cc")
    set_tests_properties(embed-icon-rejects-wrong-size PROPERTIES LABELS packaging WILL_FAIL ON)
  endif()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${generated_dir}"
    COMMAND tarnvell_embed_icon "${icon}" "${output}"
    DEPENDS tarnvell_embed_icon "${icon}"
    COMMENT "Embedding the window icon from icons/32x32.png"
    VERBATIM)

  set(${OUT_VAR} "${output}" PARENT_SCOPE)
endfunction()
