# The page (`./web`): index.html with index.js, index.wasm and index.data (the data
# folder, loaded into the page's memory before the game starts) in DRAVIK_WEB_OUT.
add_executable(dravik_page WebMain.cpp)
target_link_libraries(dravik_page PRIVATE dravik_app dravik_render_gl dravik_web)
set_target_properties(dravik_page PROPERTIES
  OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${DRAVIK_WEB_OUT})

# Library functions our own SDL2 calls from JavaScript, and the page's helpers use.
# CMake would mangle the '$' of their names on the command line: they go in a file.
set(DRAVIK_WEB_FUNCS ${CMAKE_BINARY_DIR}/web-library-funcs.json)
file(WRITE ${DRAVIK_WEB_FUNCS} "[\"$autoResumeAudioContext\", \"$dynCall\", \"$stringToNewUTF8\"]\n")

set(page_shell ${CMAKE_SOURCE_DIR}/app/web/index.html)
set(page_saves ${CMAKE_SOURCE_DIR}/platform/store/BrowserSaves.js)
target_link_options(dravik_page PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMINIFY_HTML=0
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${DRAVIK_WEB_FUNCS}"
  -lidbfs.js
  "SHELL:--pre-js ${page_saves}"
  "SHELL:--shell-file ${page_shell}"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/data/*.md")
# The page is linked again when its shell, the saves' loader or any data file changes.
file(GLOB_RECURSE page_data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET dravik_page APPEND PROPERTY LINK_DEPENDS ${page_shell} ${page_saves} ${page_data})
