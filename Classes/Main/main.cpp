// zorva-player: the game on the simulated handheld.
#include "Classes/Main/PlayerRun.h"

int main(int argc, char* argv[])
{
    return RunPlayerProgram(argc, argv);
}
