# The game's libraries, one list of sources for the desktop and the browser build. A build sets
# ENGINE_LEAVE_OUT (engine sources it builds apart or not at all) before it includes this, and
# links each library to its own platform libraries after.

# The payload cipher, shared by the game and the web service: no SDL, no engine core.
add_library(tsubaro_shared STATIC engine/net/Cipher.cpp online/Encryptor.cpp)
target_include_directories(tsubaro_shared PUBLIC ${CMAKE_SOURCE_DIR})

# Layers: engine <- game components <- scenes <- app. Includes point downwards only.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/net/Cipher\\.cpp$")
foreach(re ${ENGINE_LEAVE_OUT})
  list(FILTER ENGINE_SOURCES EXCLUDE REGEX "${re}")
endforeach()
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR})

# Shared with tsubaro-service, so no engine here: the tag filter with its word lists (no ICU,
# so that every build of the game has it) and the ranking reply reader. The offensive words
# are compiled in from their data file.
set(OFFENSIVE_WORDS_FILE ${CMAKE_SOURCE_DIR}/assets/online/offensive_words.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OFFENSIVE_WORDS_FILE})
file(READ ${OFFENSIVE_WORDS_FILE} OFFENSIVE_WORDS_TEXT)
configure_file(online/tags/OffensiveWordsText.cpp.in generated/OffensiveWordsText.cpp @ONLY)
add_library(online_tags STATIC online/StaticData.cpp online/tags/TagFilter.cpp
  online/tags/TagFold.cpp online/tags/TagFoldTable.cpp online/tags/WordList.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/OffensiveWordsText.cpp)
target_include_directories(online_tags PUBLIC ${CMAKE_SOURCE_DIR})
# The credits' laid-out bound: the service refuses credits past it.
add_library(online_credits STATIC online/credits/CreditsBound.cpp)
target_include_directories(online_credits PUBLIC ${CMAKE_SOURCE_DIR})
add_library(online_ranking STATIC online/ranking/RankingReply.cpp)
target_include_directories(online_ranking PUBLIC ${CMAKE_SOURCE_DIR})

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  framework/*.cpp duel/*.cpp fighters/*.cpp online/*.cpp frontend/*.cpp devtools/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX
  "/online/(StaticData|Encryptor|tags/TagFilter|tags/TagFold(Table)?|tags/WordList|ranking/RankingReply|credits/CreditsBound)\\.cpp$")
# The duel's build id: recordings replay only on the build they were made by, and a run
# recorded in the browser verifies on the service's native replayer.
file(GLOB_RECURSE DUEL_FILES CONFIGURE_DEPENDS engine/* framework/* duel/* fighters/* scenes/*
  assets/*)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/BuildId.cpp
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_SOURCE_DIR}
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated/BuildId.cpp
          -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/BuildId.cmake
  DEPENDS ${DUEL_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/BuildId.cmake)
add_library(game STATIC ${GAME_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/generated/BuildId.cpp)
target_link_libraries(game PUBLIC engine tsubaro_shared online_tags online_ranking online_credits)

file(GLOB_RECURSE SCENE_SOURCES CONFIGURE_DEPENDS scenes/*.cpp)
# The art's version keys the painted sheets kept on disk for windows.
file(GLOB ART_CODE CONFIGURE_DEPENDS scenes/art/*.cpp scenes/art/*.h)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/ArtVersion.h
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_SOURCE_DIR}
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/generated/ArtVersion.h
          -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/ArtVersion.cmake
  DEPENDS ${ART_CODE} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/ArtVersion.cmake)
add_library(scenes STATIC ${SCENE_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/generated/ArtVersion.h)
target_include_directories(scenes PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(scenes PUBLIC game)
