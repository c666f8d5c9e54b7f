# A game folder is one library of every .cpp in it (added as files appear).
# Usage in <folder>/CMakeLists.txt: dravik_game_folder(flow). The target is dravik_game_<folder>;
# it links every engine library and every other game folder.
function(dravik_game_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${stub} "// ${name}: no sources yet\n")
    set(sources ${stub})
  endif()
  dravik_library(dravik_game_${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()
