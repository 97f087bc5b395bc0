# The Debian package: the program in /usr/games, its content in /usr/share/games/glimmerfold, the
# desktop entry, the icons and the software-centre metadata (the "debian" install component).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerfold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The glimmerFold developers")
set(CPACK_PACKAGE_CONTACT "The glimmerFold developers <glimmerfold@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile-popping puzzle game")
# The long description under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five colours of tiles fill a board; tap a group of two or more touching tiles
of one colour and it bursts. Tiles above fall into the gaps and empty columns
close up to the left. A level mode with targets, coins and play items, a
classic mode with undo and redo, and a survival mode with stones.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${GF_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS OFF)
include(CPack)
