# Wasm tail calls only where a routine resumes the next one (symmetric transfer): clang 14
# miscompiles a tail call that passes a struct by value (it gives the caller's stack copy back
# before the callee reads it), so every other file is compiled without them. A file holds
# routines when it includes the coroutine header itself, or when it or a project header it
# includes has a coroutine body (co_await, co_yield or co_return outside comments and strings).
# Reckoned from the files at configure time, so no hand-kept list leaves a new routine out.

# The text of a project file without its line and block comments.
function(_tsubaro_code file out)
  file(READ ${file} text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Whether a project file (absolute path) has a coroutine body, or includes a project header that
# has one (a header with the promise types alone has none); memoised in a global property, which
# is OFF while the file is being read, so that an include cycle ends.
function(_tsubaro_holds_routines file out)
  string(MAKE_C_IDENTIFIER "${file}" id)
  get_property(known GLOBAL PROPERTY _TSUBARO_CORO_${id} SET)
  if(known)
    get_property(holds GLOBAL PROPERTY _TSUBARO_CORO_${id})
    set(${out} ${holds} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _TSUBARO_CORO_${id} OFF)
  _tsubaro_code(${file} code)
  set(holds OFF)
  # Not in a string either (a message may name co_await).
  string(REGEX REPLACE "\"([^\"\\\n]|\\\\.)*\"" "\"\"" bare "${code}")
  if(bare MATCHES "(^|[^A-Za-z0-9_])co_(await|yield|return)([^A-Za-z0-9_]|$)")
    set(holds ON)
  else()
    get_filename_component(dir ${file} DIRECTORY)
    string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${code}")
    foreach(inc ${includes})
      string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" header "${inc}")
      foreach(base ${CMAKE_SOURCE_DIR} ${dir} ${CMAKE_SOURCE_DIR}/tests)
        if(EXISTS ${base}/${header} AND NOT IS_DIRECTORY ${base}/${header})
          get_filename_component(found ${base}/${header} ABSOLUTE)
          _tsubaro_holds_routines(${found} holds)
          break()
        endif()
      endforeach()
      if(holds)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY _TSUBARO_CORO_${id} ${holds})
  set(${out} ${holds} PARENT_SCOPE)
endfunction()

# Compiles every C++ source of this folder's targets without tail calls but the routines'.
# TSUBARO_TAIL_CALL_FILES: those kept with them, for the build's own check.
function(tsubaro_tail_calls_only_for_routines)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  set(kept "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    foreach(src ${sources})
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT path MATCHES "\\.cpp$")
        continue()
      endif()
      set(holds OFF)
      if(EXISTS ${path})  # generated files hold no routines
        _tsubaro_holds_routines(${path} holds)
        _tsubaro_code(${path} code)
        if(code MATCHES "#[ \t]*include[ \t]*<(experimental/)?coroutine>")
          set(holds ON)
        endif()
      endif()
      if(holds)
        list(APPEND kept ${path})
      else()
        set_property(SOURCE ${path} APPEND PROPERTY COMPILE_OPTIONS -mno-tail-call)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES kept)
  set(TSUBARO_TAIL_CALL_FILES ${kept} PARENT_SCOPE)
endfunction()
