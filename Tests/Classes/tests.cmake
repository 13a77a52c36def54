# The shell's tests read command lines the way the player does.
target_link_libraries(${TEST_TARGET} PRIVATE zorva_player_cli)
