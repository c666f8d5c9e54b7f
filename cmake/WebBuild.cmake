# The browser build (`./web`, under emcmake): the same game code compiled to WebAssembly
# against SDL2 and Bullet built for the web into DRAVIK_WEB_PREFIX. Tests and benchmarks
# stay native; the page is the target dravik_page (app/CMakeLists.txt).
set(DRAVIK_WEB_PREFIX "" CACHE PATH "SDL2, Bullet, stb and nlohmann-json built for the web")
set(DRAVIK_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page's files go")
if(NOT DRAVIK_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs -DDRAVIK_WEB_PREFIX (run ./web)")
endif()
set(DRAVIK_TESTS OFF)
set(DRAVIK_BENCH OFF)
set(DRAVIK_FUZZ OFF)

# The web toolchain's libc++ lacks <coroutine> and std::bit_cast: cmake/web-compat fills in.
target_include_directories(dravik_options SYSTEM BEFORE INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-compat)
target_compile_options(dravik_options INTERFACE
  "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web-compat/WebCompat.h"
  # Routines resume coroutines from the frame loop; at -O1 and above that needs tail calls.
  -mtail-call
  # The game catches a few errors (deferred operations, the draggable element): keep
  # exceptions, in the browser's own form.
  -fwasm-exceptions)
target_link_options(dravik_options INTERFACE -mtail-call -fwasm-exceptions)
# pkg-config's Bullet entry gives library names; the folder comes from here.
link_directories(${DRAVIK_WEB_PREFIX}/lib)
