# The browser build (emscripten): the same engine, game and scenes over the browser's
# backends. The libraries come from scripts/web.sh's prefix (Debian's sources built for the
# web); nothing here downloads. Included by the top CMakeLists.txt instead of the desktop half.
set(TSUBARO_WEB_PREFIX "$ENV{TSUBARO_WEB_PREFIX}" CACHE PATH "Where scripts/web.sh installed the web libraries")
if(NOT EXISTS "${TSUBARO_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in '${TSUBARO_WEB_PREFIX}': run scripts/web.sh deps")
endif()
# Its clang (14) takes coroutines from std::experimental and says so.
add_compile_options(-Wall -Wextra -Werror -fexceptions -Wno-deprecated-experimental-coroutine)
# A routine resumes the next one by a tail call (every browser the game targets has them);
# only the files that hold routines keep them (cmake/TailCalls.cmake, at the end).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
include(cmake/TailCalls.cmake)
add_link_options(-fexceptions)
set(WEB ${TSUBARO_WEB_PREFIX})

# nlohmann-json and fmt are used as headers only; Debian's copies are plain C++.
set(HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${HOST_HEADERS})
foreach(dir nlohmann fmt CLI)
  if(NOT EXISTS ${HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(web_libs INTERFACE)
target_include_directories(web_libs SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web/compat ${WEB}/include ${WEB}/include/SDL2 ${HOST_HEADERS})
target_compile_definitions(web_libs INTERFACE FMT_HEADER_ONLY=1)
target_link_libraries(web_libs INTERFACE ${WEB}/lib/libSDL2_ttf.a ${WEB}/lib/libSDL2_image.a
  ${WEB}/lib/libfreetype.a ${WEB}/lib/libpng16.a ${WEB}/lib/libjpeg.a ${WEB}/lib/libz.a
  ${WEB}/lib/libSDL2.a ${WEB}/lib/libsqlite3.a ${WEB}/lib/libcrypto.a)

# The data files, as the desktop build lays them out; packed into game.data at link time.
file(GLOB_RECURSE DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)

# The page fetches through the browser, not a worker thread.
set(ENGINE_LEAVE_OUT "/engine/net/HttpWorker\\.cpp$")
include(cmake/Sources.cmake)
foreach(lib tsubaro_shared engine online_tags online_ranking)
  target_link_libraries(${lib} PUBLIC web_libs)
endforeach()

# The page's program: the app's engine set-up, the browser's frame loop. game.js, game.wasm and
# game.data (the data files and the fonts) beside our own index.html.
set(WEB_FONTS /usr/share/fonts/truetype/dejavu)
add_executable(tsubaro_web app/Engine.cpp app/DataAssets.cpp app/CommandLine.cpp
  app/RunHeadless.cpp app/Replay.cpp app/TraceFile.cpp web/WebMain.cpp)
target_link_libraries(tsubaro_web PRIVATE scenes)
set_target_properties(tsubaro_web PROPERTIES OUTPUT_NAME game SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(WEB_LINK_FLAGS
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFETCH=1 -lidbfs.js
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','addRunDependency','removeRunDependency']"
  # SDL's Web Audio starts its context through the first (suspended until the page's first
  # touch, click or key, as browsers require) and calls its mixer through the second.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/share/tsubaro"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-Oblique.ttf@/fonts/DejaVuSans-Oblique.ttf"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-BoldOblique.ttf@/fonts/DejaVuSans-BoldOblique.ttf")
target_link_options(tsubaro_web PRIVATE ${WEB_LINK_FLAGS})
set_property(TARGET tsubaro_web APPEND PROPERTY LINK_DEPENDS ${DATA_FILES})

# The page, its script and its splash picture, as they are.
foreach(f index.html shell.js splash.png)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
endforeach()

# The native tests' cipher, tag and trig tables and the tag fold's bits, run under node by
# `scripts/web.sh tables`: the same test files, so the browser's libcrypto, tag filter, fold and
# trig answer the same cases. Built beside the page's folder, not in it, so that neither the
# install nor the service nor the precompressing ever takes it for part of the page.
add_executable(web_tables EXCLUDE_FROM_ALL tests/engine/net/CipherTest.cpp
  tests/online/EncryptorTest.cpp tests/online/tags/TagFilterTest.cpp
  tests/online/tags/WordListTest.cpp tests/engine/core/TrigTest.cpp tests/web/TagFoldBitsTest.cpp
  tests/web/TagVerdictBitsTest.cpp)
target_include_directories(web_tables PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(web_tables PRIVATE engine tsubaro_shared online_tags
  ${WEB}/lib/libgtest_main.a ${WEB}/lib/libgtest.a)
set_target_properties(web_tables PROPERTIES SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}-tables)
# A plain node program whose exit code is the tests' verdict, its wasm compiled as it loads (node
# 18 on has a fetch that takes no file path, which the asynchronous load would use).
target_link_options(web_tables PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)

# Every target is made: no tail calls but in the routines' files.
tsubaro_tail_calls_only_for_routines()
list(LENGTH TSUBARO_TAIL_CALL_FILES tail_call_files)
message(STATUS "Wasm tail calls in ${tail_call_files} files that hold routines")
