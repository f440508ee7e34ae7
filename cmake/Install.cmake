# What `cmake --install` lays out under the prefix: the two programs, the game's data, the
# desktop entry and a man page for each program. The tests, benchmarks and tools stay behind.
include(GNUInstallDirs)

set(TSUBARO_VERSION "0.1.0" CACHE STRING "Version printed in the man pages")

# Debian's policy keeps games in /usr/games, so the package sets this to "games". It must stay one
# level below the prefix: the game looks for its data in <its folder>/../share/tsubaro.
set(TSUBARO_INSTALL_GAMEDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Folder of the game's executable, relative to the prefix")
install(TARGETS tsubaro RUNTIME DESTINATION ${TSUBARO_INSTALL_GAMEDIR})
install(TARGETS tsubaro-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The game finds its data at <bindir>/../share/tsubaro, the same sub-folders as assets/. The tag
# filter's word list is compiled into both programs and never read at run time.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tsubaro
  PATTERN online EXCLUDE)

# The browser build (the web preset's output), which tsubaro-service serves at play/ from
# <datadir>/tsubaro/web, each compressible file with its .br and .gz beside it. Optional: a
# prefix without it serves the ranking and the endpoints all the same.
set(TSUBARO_WEB_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH
  "Folder of the browser build to install (index.html, game.js, game.wasm, the data package)")
install(DIRECTORY ${TSUBARO_WEB_BUILD_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tsubaro/web
  OPTIONAL FILES_MATCHING
  PATTERN "*.html" PATTERN "*.js" PATTERN "*.wasm" PATTERN "*.data" PATTERN "*.css"
  PATTERN "*.png" PATTERN "*.svg" PATTERN "*.ico" PATTERN "*.webmanifest"
  PATTERN "CMakeFiles" EXCLUDE PATTERN "_deps" EXCLUDE PATTERN "Testing" EXCLUDE)
install(CODE "
  set(web \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tsubaro/web\")
  if(EXISTS \"\${web}/index.html\")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/precompress-web.sh \"\${web}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/tsubaro.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icons the tsubaro_icons target draws, in the hicolor theme's sizes.
foreach(size ${ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/tsubaro.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages come from the built programs' --help, so they cannot drift from the options.
# The service is a daemon with an admin command, hence section 8; the game is in 6.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(WARNING "help2man not found: no man pages are built or installed")
  return()
endif()

set(TSUBARO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(TSUBARO_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
# The program is run from PATH so its usage line names it plainly, not by its build path.
add_custom_command(OUTPUT ${TSUBARO_MAN_DIR}/tsubaro.6
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TSUBARO_MAN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:tsubaro>:$ENV{PATH}"
    ${HELP2MAN} --no-info --no-discard-stderr --section=6 --manual=Games
      "--version-string=tsubaro ${TSUBARO_VERSION}"
      --include=${TSUBARO_PACKAGING}/tsubaro.h2m --output=${TSUBARO_MAN_DIR}/tsubaro.6 tsubaro
  DEPENDS tsubaro ${TSUBARO_PACKAGING}/tsubaro.h2m
  VERBATIM)
add_custom_command(OUTPUT ${TSUBARO_MAN_DIR}/tsubaro-service.8
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TSUBARO_MAN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:tsubaro-service>:$ENV{PATH}"
    ${HELP2MAN} --no-info --no-discard-stderr --section=8
      "--version-string=tsubaro-service ${TSUBARO_VERSION}"
      --include=${TSUBARO_PACKAGING}/tsubaro-service.h2m
      --output=${TSUBARO_MAN_DIR}/tsubaro-service.8
      "${TSUBARO_PACKAGING}/subcommand-help.sh tsubaro-service"
  DEPENDS tsubaro-service ${TSUBARO_PACKAGING}/tsubaro-service.h2m
    ${TSUBARO_PACKAGING}/subcommand-help.sh
  VERBATIM)
add_custom_target(tsubaro_man ALL
  DEPENDS ${TSUBARO_MAN_DIR}/tsubaro.6 ${TSUBARO_MAN_DIR}/tsubaro-service.8)

install(FILES ${TSUBARO_MAN_DIR}/tsubaro.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${TSUBARO_MAN_DIR}/tsubaro-service.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
