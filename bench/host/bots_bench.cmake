# Eight bots play deathmatch on the arena for 30 minutes of game time (18000
# frames; the level changes each time the rules' time limit runs out), then
# the arena runs as many frames with nobody in it; each ROUNDS times. Reports
# the server's cost per frame of both, their worst frames and their ratio.
include(${CMAKE_CURRENT_LIST_DIR}/play_rounds.cmake)

if(NOT FRAMES)
  set(FRAMES 18000)
endif()
play(RUN --map ${MAPS}/arena.map --world ${MAPS}/arena.world --bots 8 --frames ${FRAMES})
play(EMPTY --map ${MAPS}/arena.map --world ${MAPS}/arena.world --frames ${FRAMES})
report("eight bots" "empty arena" "eight bots cost" "the empty arena")
