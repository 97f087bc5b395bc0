# Compiles one-line probes against the include paths of the game's libraries: a header of the
# library's own layer or of one below it is found, a header of a layer above it is not, and the
# compiler says so. Called by ctest with LIBRARIES="name=dir|dir|…;…" and CXX, WORK.
#
# Each case: library, header, whether the include must compile.
set(cases
  "gf_board|game/state/Profile.h|found"
  "gf_board|rules/Board.h|found"
  "gf_board|game/dialogs/ResultDialog.h|refused"
  "gf_base|game/state/Profile.h|refused"
  "gf_state|game/board/BoardLayer.h|refused"
  "gf_dialogs|game/modes/LevelModeLayer.h|refused"
  "gf_modes|game/dialogs/ColourPickerDialog.h|found"
  "gf_modes|game/app/MainMenuLayer.h|refused"
  "gf_rules|engine/core/Node.h|refused"
  "gf_rules|solver/Solver.h|refused"
  "gf_solver|rules/Board.h|found"
  "gf_solver|engine/core/Node.h|refused"
  "gf_solver|game/board/BoardLayer.h|refused"
  "gf_board|solver/Solver.h|found"
  "gf_play|rules/Board.h|found"
  "gf_play|engine/core/Node.h|refused"
  "gf_play|solver/Solver.h|refused"
  "gf_play|game/board/BoardLayer.h|refused"
  "gf_rules|play/Session.h|refused"
)

file(MAKE_DIRECTORY ${WORK})
set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 library)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  set(flags)
  foreach(entry ${LIBRARIES})
    if(entry MATCHES "^${library}=(.*)$")
      string(REPLACE "|" ";" dirs "${CMAKE_MATCH_1}")
      foreach(dir ${dirs})
        list(APPEND flags "-I${dir}")
      endforeach()
    endif()
  endforeach()
  if(NOT flags)
    message(SEND_ERROR "no include path given for ${library}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${library}_${header}" probe)
  file(WRITE ${WORK}/${probe}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${WORK}/${probe}.cpp
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "found" AND NOT result EQUAL 0)
    message(SEND_ERROR "${library} should see ${header}, but the compiler said:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "refused")
    if(result EQUAL 0)
      message(SEND_ERROR "${library} can include ${header}, which is above its layer")
      math(EXPR failures "${failures} + 1")
    elseif(NOT err MATCHES "${header}: No such file or directory")
      message(SEND_ERROR "${library} including ${header} failed for another reason:\n${err}")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "${library} cannot include ${header}: refused by the compiler")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} layering case(s) failed")
endif()
