# Plays a sample level in a fresh copy of the sample game folder, so what the
# game writes there (its node graph) stays out of the source tree and no run
# sees another's. The run's output passes through; its failure fails the test.
file(REMOVE_RECURSE ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK})
execute_process(COMMAND ${EMULATOR} ${HOST} ${RUN} --gamedir ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "veltane-host ended with ${status}")
endif()
