# libFuzzer targets (VIZLOT_FUZZ=ON, with clang): one program per
# tests/fuzz/fuzz_NAME.cpp, linked with the libraries that hold what it
# feeds, built like every other target (the same warnings, the
# sanitizers). A new target is one line below; tests/fuzz/run.sh runs them.
if(NOT VIZLOT_FUZZ)
  return()
endif()

add_custom_target(vizlot_fuzz)

function(vizlot_cible_fuzz nom)
  add_executable(fuzz_${nom} tests/fuzz/fuzz_${nom}.cpp)
  target_link_libraries(fuzz_${nom} PRIVATE ${ARGN})
  target_link_options(fuzz_${nom} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vizlot_fuzz fuzz_${nom})
endfunction()

foreach(format bmp gif ico lbm pcx raw tga)
  vizlot_cible_fuzz(${format} vizlot_visionneuse)
endforeach()
vizlot_cible_fuzz(carte vizlot_plateforme)
vizlot_cible_fuzz(noms_dos vizlot_plateforme)
vizlot_cible_fuzz(etat vizlot_plateforme)
vizlot_cible_fuzz(touches vizlot_frontal)

# A fuzz source without its line above would never run.
file(GLOB VIZLOT_SOURCES_FUZZ CONFIGURE_DEPENDS tests/fuzz/fuzz_*.cpp)
foreach(source ${VIZLOT_SOURCES_FUZZ})
  get_filename_component(nom ${source} NAME_WE)
  if(NOT TARGET ${nom})
    message(FATAL_ERROR "${source} has no target: add its line to cmake/fuzz.cmake")
  endif()
endforeach()
