# A test folder is one GoogleTest executable of every .cpp in it, labelled with the
# folder's name. Usage in tests/<label>/CMakeLists.txt: dravik_test_folder(<label> DEPS ...)
function(dravik_test_folder label)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    dravik_tests(${label} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()
