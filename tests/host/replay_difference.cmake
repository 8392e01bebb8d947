# Plays the sample level against a copy of its golden file in which the
# player's health at the first digest is changed, and expects the run to fail
# naming that frame and the player.
file(READ ${GOLDEN} golden)
string(REGEX MATCH "\n1 player \"ann\"[^\n]*" line "${golden}")
string(FIND "${golden}" "${line}" at)
string(LENGTH "${line}" length)
math(EXPR rest_at "${at} + ${length}")
string(SUBSTRING "${golden}" 0 ${at} before)
string(SUBSTRING "${golden}" ${rest_at} -1 rest)
string(REGEX REPLACE "health [0-9.]+" "health 1.000" changed "${line}")
file(WRITE ${WORK}/changed.digest "${before}${changed}${rest}")

file(REMOVE_RECURSE ${WORK}/changed_game)
file(COPY ${GAME}/ DESTINATION ${WORK}/changed_game)
execute_process(COMMAND ${HOST} ${RUN} --gamedir ${WORK}/changed_game --golden ${WORK}/changed.digest
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the run matched a golden file it differs from:\n${out}")
endif()
if(NOT out MATCHES "replay: frame 50 differs from the golden file; entities that differ: 1\n  1 player \"ann\"\n    - 1 player \"ann\" [^\n]*health 1.000[^\n]*\n    \\+ 1 player \"ann\" [^\n]*health 100.000"
   OR NOT out MATCHES "replay: differs from the golden file, first at frame 50")
  message(FATAL_ERROR "the difference is not reported as expected:\n${out}${err}")
endif()
