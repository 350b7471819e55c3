# The application's icons (":/assets/images/<name>.png"), rendered at build time from the sources
# named in icon_map.txt: symbolic icons of Debian's adwaita-icon-theme or our own drawings in own/.
# A missing source stops the configuration (and, should it vanish later, the build).
set(KAVENDA_ADWAITA_DIR /usr/share/icons/Adwaita/scalable CACHE PATH "adwaita-icon-theme's scalable icons")
set(KAVENDA_ADWAITA_COPYRIGHT /usr/share/doc/adwaita-icon-theme/copyright CACHE FILEPATH
    "adwaita-icon-theme's licence notice")
find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)

add_executable(kavenda_icon_render ${CMAKE_CURRENT_LIST_DIR}/icon_render.cpp)
target_link_libraries(kavenda_icon_render PRIVATE Qt6::Gui Qt6::Svg)
# A build step, not code under test: the sanitizer build runs it plain, so Qt's own allocations
# at exit cannot stop the build.
if(KAVENDA_SANITIZE)
  target_compile_options(kavenda_icon_render PRIVATE -fno-sanitize=all)
  target_link_options(kavenda_icon_render PRIVATE -fno-sanitize=all)
endif()

set(_icon_map ${CMAKE_CURRENT_LIST_DIR}/icon_map.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_icon_map})
file(STRINGS ${_icon_map} _icon_lines REGEX "^[^#]")
set(_icon_out ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(_icon_files)
foreach(_line IN LISTS _icon_lines)
  string(REGEX MATCH "^([A-Za-z0-9_-]+)[ \t]+(adwaita|own):([A-Za-z0-9_/.+-]+)[ \t]*$" _ok "${_line}")
  if(NOT _ok)
    message(FATAL_ERROR "icon_map.txt: cannot read the line \"${_line}\"")
  endif()
  set(_name ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2 STREQUAL "adwaita")
    set(_source ${KAVENDA_ADWAITA_DIR}/${CMAKE_MATCH_3}.svg)
  else()
    set(_source ${CMAKE_CURRENT_LIST_DIR}/own/${CMAKE_MATCH_3}.svg)
  endif()
  if(NOT EXISTS ${_source})
    message(FATAL_ERROR "icon \"${_name}\": ${_source} does not exist (install adwaita-icon-theme: scripts/install-deps)")
  endif()
  set(_target ${_icon_out}/assets/images/${_name}.png)
  add_custom_command(OUTPUT ${_target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_out}/assets/images
    COMMAND kavenda_icon_render ${_source} ${_target} 64
    DEPENDS ${_source} kavenda_icon_render
    COMMENT "Rendering icon ${_name}"
    VERBATIM)
  list(APPEND _icon_files ${_target})
endforeach()

if(NOT EXISTS ${KAVENDA_ADWAITA_COPYRIGHT})
  message(FATAL_ERROR "${KAVENDA_ADWAITA_COPYRIGHT} does not exist (install adwaita-icon-theme: scripts/install-deps)")
endif()
set(_icon_licence ${_icon_out}/licenses/adwaita-icon-theme.txt)
add_custom_command(OUTPUT ${_icon_licence}
  COMMAND ${CMAKE_COMMAND} -E copy ${KAVENDA_ADWAITA_COPYRIGHT} ${_icon_licence}
  DEPENDS ${KAVENDA_ADWAITA_COPYRIGHT}
  VERBATIM)
list(APPEND _icon_files ${_icon_licence})

set_source_files_properties(${_icon_files} PROPERTIES GENERATED TRUE)
qt_add_resources(editor editor_icons PREFIX "/" BASE ${_icon_out} FILES ${_icon_files})
