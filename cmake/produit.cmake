# The project's own pictures, the installation (GNUInstallDirs) and the
# Debian package (cpack -G DEB).

# Drawn in the system's look: the icon at build time, the first-run gallery
# (target galerie, build/galerie) on demand.
add_executable(dessine data/dessine.cpp)
target_link_libraries(dessine PRIVATE vizlot_plateforme PNG::PNG)
set(VIZLOT_ICONE ${CMAKE_BINARY_DIR}/vizlot.png)
add_custom_command(OUTPUT ${VIZLOT_ICONE} COMMAND dessine icone ${VIZLOT_ICONE} DEPENDS dessine)
add_custom_target(icone ALL DEPENDS ${VIZLOT_ICONE})
add_custom_target(galerie
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/galerie.sh $<TARGET_FILE:dessine> ${CMAKE_BINARY_DIR}/galerie
  DEPENDS dessine ${CMAKE_SOURCE_DIR}/scripts/galerie.sh
  COMMENT "Drawing the gallery in ${CMAKE_BINARY_DIR}/galerie")

install(TARGETS vizlot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS monstra monstra_seul vizlot_fenetre_programme RUNTIME DESTINATION ${VIZLOT_LIBEXEC})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vizlot.1.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/doc/vizlot.1 > ${CMAKE_BINARY_DIR}/vizlot.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/vizlot.1)
add_custom_target(page_man ALL DEPENDS ${CMAKE_BINARY_DIR}/vizlot.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/vizlot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/vizlot.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VIZLOT_ICONE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)

set(CPACK_PACKAGE_NAME vizlot)
set(CPACK_PACKAGE_VENDOR "Vizlot")
set(CPACK_PACKAGE_CONTACT "Vizlot developers <vizlot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven image-file browser on a virtual MS-DOS PC")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
