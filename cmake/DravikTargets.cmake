# Shared build settings: warnings, sanitizers and the helpers that make one library
# target per folder and one test executable per test folder.

add_library(dravik_options INTERFACE)
target_compile_options(dravik_options INTERFACE -Wall -Wextra -Werror=return-type)
if(DRAVIK_SANITIZE)
  target_compile_options(dravik_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(dravik_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(dravik_options INTERFACE $<$<CONFIG:Debug>:DRAVIK_DEBUG_BUILD=1>)

# dravik_library(NAME folder SOURCES ... DEPS ...): one library per folder, included
# by its path from the source root ("platform/core/Math.h", "passing/Geometry.h").
function(dravik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC dravik_options ${ARG_DEPS})
endfunction()

# dravik_tests(LABEL sources... DEPS ...): one GoogleTest executable per test folder,
# every test labelled with the folder's name so `ctest -L label` runs one area.
function(dravik_tests label)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(exe tests_${label})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE dravik_options dravik_test_support ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES LABELS ${label} ENVIRONMENT "DRAVIK_DATA=${CMAKE_SOURCE_DIR}/data;SDL_AUDIODRIVER=dummy"
    DISCOVERY_TIMEOUT 60)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/GameFolder.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestFolder.cmake)
