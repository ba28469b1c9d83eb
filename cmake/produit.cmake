# The project's own pictures, the installation (GNUInstallDirs) and the
# Debian package (cpack -G DEB).

# Drawn in the system's look: the icons at build time, the first-run gallery
# (target galerie, build/galerie) on demand.
add_executable(dessine data/dessine.cpp)
target_link_libraries(dessine PRIVATE vizlot_plateforme PNG::PNG)
set(VIZLOT_ICONES)
foreach(taille 16 24 32 48 64 128 256)
  set(icone ${CMAKE_BINARY_DIR}/icones/${taille}x${taille}/apps/vizlot.png)
  add_custom_command(OUTPUT ${icone}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icones/${taille}x${taille}/apps
    COMMAND dessine icone ${taille} ${icone} DEPENDS dessine)
  list(APPEND VIZLOT_ICONES ${icone})
endforeach()
add_custom_target(icone ALL DEPENDS ${VIZLOT_ICONES})
add_custom_target(galerie
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/galerie.sh $<TARGET_FILE:dessine> ${CMAKE_BINARY_DIR}/galerie
  DEPENDS dessine ${CMAKE_SOURCE_DIR}/scripts/galerie.sh
  COMMENT "Drawing the gallery in ${CMAKE_BINARY_DIR}/galerie")
# The AppStream screenshots, by a headless run on the gallery: the list with
# the accented name highlighted, then that picture in the viewer.
set(VIZLOT_CAPTURES ${CMAKE_BINARY_DIR}/captures)
add_custom_target(captures
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VIZLOT_CAPTURES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VIZLOT_CAPTURES}
  COMMAND $<TARGET_FILE:vizlot> --headless --snapshots ${VIZLOT_CAPTURES}/instantanes
    --keys Down,Down,Down,Enter,i,Esc,Esc ${CMAKE_BINARY_DIR}/galerie > /dev/null
  COMMAND ${CMAKE_COMMAND} -E copy ${VIZLOT_CAPTURES}/instantanes/0004.png ${VIZLOT_CAPTURES}/liste.png
  COMMAND ${CMAKE_COMMAND} -E copy ${VIZLOT_CAPTURES}/instantanes/0006.png ${VIZLOT_CAPTURES}/visionneuse.png
  DEPENDS galerie vizlot monstra
  COMMENT "Taking the screenshots in ${VIZLOT_CAPTURES}")

install(TARGETS vizlot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS monstra monstra_seul vizlot_fenetre_programme RUNTIME DESTINATION ${VIZLOT_LIBEXEC})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vizlot.1.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/vizlot.1 > ${CMAKE_BINARY_DIR}/vizlot.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/vizlot.1)
add_custom_target(page_man ALL DEPENDS ${CMAKE_BINARY_DIR}/vizlot.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/vizlot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/vizlot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icones/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Where the project publishes its pages and the screenshots of target
# captures, for the AppStream metadata; the package's maintainer.
set(VIZLOT_SITE "https://vizlot.example.org" CACHE STRING "Home page; the screenshots lie in captures/ below it")
set(VIZLOT_MAINTENEUR "Vizlot developers <vizlot@example.org>" CACHE STRING "The Debian package's maintainer")
configure_file(data/vizlot.metainfo.xml.in ${CMAKE_BINARY_DIR}/vizlot.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vizlot.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME org.example.vizlot.metainfo.xml)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/data/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vizlot)
set(CPACK_PACKAGE_VENDOR "Vizlot")
set(CPACK_PACKAGE_CONTACT ${VIZLOT_MAINTENEUR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven image-file browser on a virtual MS-DOS PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vizlot lists the sub-directories and the images (BMP, CUR, GIF, ICO, LBM,
PCX, RAW, TGA) of a folder in columns, moves a highlight with the cursor
keys, enters directories with Enter and shows the chosen image full-screen.
.
It is written as an MS-DOS 7 program with a VBE 2.0 graphics card, and runs
over a virtual PC of its own that gives it the DOS, BIOS and VBE services it
was written for, shown in a window (X11, Wayland or the Linux console) or
headless, with snapshots of the screen for scripted runs.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VIZLOT_SITE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpng is opened by its soname at its first use: its package, as its
# shlibs file names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16 (>= 1.6.2-1)")
set(CPACK_STRIP_FILES ON)
include(CPack)
