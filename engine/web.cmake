# The engine for the browser (emscripten). The C and C++ libraries come from Debian's source
# packages, built for the web by scripts/web/libraries.sh into BLOOMREAP_WEB_PREFIX; they are linked
# by their full paths (a -lSDL2_mixer would switch on emscripten's own ports, which download).
set(P ${BLOOMREAP_WEB_PREFIX})
# nlohmann/json is header-only: the machine's copy, alone on the include path (not /usr/include).
set(BLOOMREAP_WEB_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${BLOOMREAP_WEB_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${BLOOMREAP_WEB_JSON_INCLUDE}/nlohmann SYMBOLIC)

add_library(eng STATIC
  ${ENGINE_SOURCES}
  src/app/web/platform.cpp
  src/app/web/run_loop.cpp
  src/native_ui/web/web_view.cpp
  src/net/web/fetch_http.cpp
  src/notifications/web/desktop_notify.cpp
  src/social/web/web_browser.cpp
  src/storage/web/late_files.cpp
)
target_include_directories(eng PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_include_directories(eng SYSTEM PUBLIC ${BLOOMREAP_WEB_JSON_INCLUDE})
# emcc puts its own SDL 1 headers on the path: ours go first.
target_include_directories(eng SYSTEM BEFORE PRIVATE ${P}/include/SDL2 ${P}/include)
target_compile_options(eng PRIVATE ${BLOOMREAP_WARNINGS})
target_link_libraries(eng PRIVATE bloomreap_crypto
  ${P}/lib/libSDL2_ttf.a ${P}/lib/libSDL2_image.a ${P}/lib/libSDL2_mixer.a ${P}/lib/libSDL2.a
  ${P}/lib/libfreetype.a ${P}/lib/libpng16.a ${P}/lib/libjpeg.a ${P}/lib/libz.a ${P}/lib/libbox2d.a)
# The shipped assets are packed into the page's file system at /assets.
target_compile_definitions(eng PRIVATE BLOOMREAP_SOURCE_ASSETS="/assets")
# What the program's link needs from the page script (engine/src/app/web/platform.js).
set(BLOOMREAP_WEB_PAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/src/app/web/platform.js CACHE INTERNAL "")
set(BLOOMREAP_WEB_LATE_FILES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/src/storage/web/late_files.js CACHE INTERNAL "")
