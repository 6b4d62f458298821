# Run by `cmake --install` (and so by CPack): writes the systemd user units with the paths of
# this installation. At install time, not configure time, because CPack installs under a prefix
# of its own (/usr) that the build directory's configuration does not know.
# In: DOMIVO_UNIT_SOURCES (list), DOMIVO_UNIT_DIR, DOMIVO_BIN_DIR, DOMIVO_DOC_DIR (each relative
# to the prefix, or absolute).
foreach(var DOMIVO_UNIT_DIR DOMIVO_BIN_DIR DOMIVO_DOC_DIR)
  if(NOT IS_ABSOLUTE "${${var}}")
    set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
endforeach()
set(DOMIVO_BINDIR "${DOMIVO_BIN_DIR}")
set(DOMIVO_DOCDIR "${DOMIVO_DOC_DIR}")
set(target "$ENV{DESTDIR}${DOMIVO_UNIT_DIR}")
file(MAKE_DIRECTORY "${target}")
foreach(source IN LISTS DOMIVO_UNIT_SOURCES)
  get_filename_component(name "${source}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  message(STATUS "Installing: ${target}/${name}")
  configure_file("${source}" "${target}/${name}" @ONLY)
  file(CHMOD "${target}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}/${name}")
endforeach()
