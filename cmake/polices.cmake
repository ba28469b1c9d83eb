# The 8x8 ROM font (package vgabios) goes into the virtual PC; the 8x16
# console font (package console-data) into the front-ends.
find_package(ZLIB REQUIRED)
set(VIZLOT_VGABIOS /usr/share/vgabios/vgabios.bin CACHE FILEPATH "VGA BIOS image holding the 8x8 CP437 font")
set(VIZLOT_POLICE_8X16 /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH "8x16 CP437 PSF1 console font")

add_executable(genere_polices cmake/genere_polices.cpp)
target_link_libraries(genere_polices PRIVATE ZLIB::ZLIB)

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/police8x8.cpp
  COMMAND genere_polices 8x8 ${VIZLOT_VGABIOS} ${CMAKE_BINARY_DIR}/police8x8.cpp
  DEPENDS genere_polices ${VIZLOT_VGABIOS})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/police8x16.cpp
  COMMAND genere_polices 8x16 ${VIZLOT_POLICE_8X16} ${CMAKE_BINARY_DIR}/police8x16.cpp
  DEPENDS genere_polices ${VIZLOT_POLICE_8X16})
target_sources(vizlot_plateforme PRIVATE ${CMAKE_BINARY_DIR}/police8x8.cpp)
target_sources(vizlot_frontal PRIVATE ${CMAKE_BINARY_DIR}/police8x16.cpp)
