# Plays the sample level's script, then an empty level for as many frames,
# each ROUNDS times in a fresh copy of the game folder (the node graph is
# built anew each time, as in CI), and reports the least disturbed round of
# each: the server's cost per frame, its worst frame, and the ratio of the two
# levels' costs per frame.
if(NOT ROUNDS)
  set(ROUNDS 3)
endif()

# Runs veltane-host with the given arguments ROUNDS times; sets <prefix>_MEAN
# and <prefix>_WORST (tenths of a microsecond), <prefix>_AT (the worst frame)
# and <prefix>_FRAMES from the round with the lowest mean.
function(play prefix)
  set(best_mean "")
  foreach(round RANGE 1 ${ROUNDS})
    file(REMOVE_RECURSE ${WORK}/bench_game)
    file(COPY ${GAME}/ DESTINATION ${WORK}/bench_game)
    execute_process(COMMAND ${HOST} --game ${LIBRARY} ${ARGN} --gamedir ${WORK}/bench_game --cost
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT out MATCHES "server cost: ([0-9]+) frames, ([0-9]+)\\.([0-9]) us per frame, worst ([0-9]+)\\.([0-9]) us at frame ([0-9]+)")
      message(FATAL_ERROR "no cost line from veltane-host (status ${status}):\n${out}${err}")
    endif()
    set(frames ${CMAKE_MATCH_1})
    math(EXPR mean "${CMAKE_MATCH_2} * 10 + ${CMAKE_MATCH_3}")
    math(EXPR worst "${CMAKE_MATCH_4} * 10 + ${CMAKE_MATCH_5}")
    set(at ${CMAKE_MATCH_6})
    if(best_mean STREQUAL "" OR mean LESS best_mean)
      set(best_mean ${mean})
      set(${prefix}_MEAN ${mean} PARENT_SCOPE)
      set(${prefix}_WORST ${worst} PARENT_SCOPE)
      set(${prefix}_AT ${at} PARENT_SCOPE)
      set(${prefix}_FRAMES ${frames} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Tenths as text: 123 -> "12.3".
function(tenths out value)
  math(EXPR whole "${value} / 10")
  math(EXPR part "${value} % 10")
  set(${out} "${whole}.${part}" PARENT_SCOPE)
endfunction()

play(RUN --map ${MAPS}/sample.map --world ${MAPS}/sample.world --script ${MAPS}/sample.script)

file(WRITE ${WORK}/empty.map "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 36\"\n}\n")
file(WRITE ${WORK}/empty.world "box -512 -512 -64 512 512 0\n")
file(WRITE ${WORK}/empty.script "connect bench\n")
play(EMPTY --map ${WORK}/empty.map --world ${WORK}/empty.world --script ${WORK}/empty.script --frames ${RUN_FRAMES})

math(EXPR ratio "(${RUN_MEAN} * 100 + ${EMPTY_MEAN} / 2) / ${EMPTY_MEAN}")
math(EXPR ratio_whole "${ratio} / 100")
math(EXPR ratio_part "${ratio} % 100")
if(ratio_part LESS 10)
  set(ratio_part "0${ratio_part}")
endif()
tenths(run_mean ${RUN_MEAN})
tenths(run_worst ${RUN_WORST})
tenths(empty_mean ${EMPTY_MEAN})
tenths(empty_worst ${EMPTY_WORST})
message("playthrough: ${RUN_FRAMES} frames, server ${run_mean} us per frame, worst frame ${run_worst} us (frame ${RUN_AT})")
message("empty level: ${EMPTY_FRAMES} frames, server ${empty_mean} us per frame, worst frame ${empty_worst} us (frame ${EMPTY_AT})")
message("ratio: the playthrough costs ${ratio_whole}.${ratio_part} times the empty level per frame (best of ${ROUNDS} rounds each)")
