# Plays the sample level's script, then an empty level for as many frames,
# each ROUNDS times in a fresh copy of the game folder (the node graph is
# built anew each time, as in CI), and reports the least disturbed round of
# each: the server's cost per frame, its worst frame, and the ratio of the two
# levels' costs per frame.
include(${CMAKE_CURRENT_LIST_DIR}/play_rounds.cmake)

play(RUN --map ${MAPS}/sample.map --world ${MAPS}/sample.world --script ${MAPS}/sample.script)

file(WRITE ${WORK}/empty.map "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 36\"\n}\n")
file(WRITE ${WORK}/empty.world "box -512 -512 -64 512 512 0\n")
file(WRITE ${WORK}/empty.script "connect bench\n")
play(EMPTY --map ${WORK}/empty.map --world ${WORK}/empty.world --script ${WORK}/empty.script --frames ${RUN_FRAMES})

report(playthrough "empty level" "the playthrough costs" "the empty level")
