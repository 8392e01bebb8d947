# Plays veltane-host ROUNDS times for the benchmarks of this folder (each
# round in a fresh copy of the game folder, as in CI) and keeps the least
# disturbed round. Needs HOST, LIBRARY, GAME and WORK.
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


# Tells RUN's and EMPTY's cost per frame and worst frame, and their ratio:
# "<run label>: ..." and "<empty label>: ...", then "ratio: <run what> R
# times <empty what> per frame".
function(report run_label empty_label run_what empty_what)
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
  message("${run_label}: ${RUN_FRAMES} frames, server ${run_mean} us per frame, worst frame ${run_worst} us (frame ${RUN_AT})")
  message("${empty_label}: ${EMPTY_FRAMES} frames, server ${empty_mean} us per frame, worst frame ${empty_worst} us (frame ${EMPTY_AT})")
  message("ratio: ${run_what} ${ratio_whole}.${ratio_part} times ${empty_what} per frame (best of ${ROUNDS} rounds each)")
endfunction()
