/*
 * Holds the two hook tables, which are swapped whole and start out all null, and runs the shell's
 * steps on them. RunPlayerLoopStep and UpdateInputStep test the pause state that
 * SetApplicationPaused sets.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include <cstdlib>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPlatform.h"

namespace
{
PlayerLoopNeighbours gNeighbours = {};
PlayerShutdownHooks gShutdown = {};
}

PlayerLoopNeighbours SetPlayerLoopNeighbours(const PlayerLoopNeighbours& neighbours)
{
    const PlayerLoopNeighbours previous = gNeighbours;
    gNeighbours = neighbours;
    return previous;
}

const PlayerLoopNeighbours& GetPlayerLoopNeighbours()
{
    return gNeighbours;
}

PlayerShutdownHooks SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks)
{
    const PlayerShutdownHooks previous = gShutdown;
    gShutdown = hooks;
    return previous;
}

void RunPlayerLoopStep()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PlayerLoop(false, true);
    // The flag is read after the loop, so the frame in which a quit was asked for still runs to
    // its end. An installed exitProcess may return, and the step then simply ends.
    if (GetInputManager().ShouldQuit())
    {
        QuitPlayer();
        if (gShutdown.exitProcess != nullptr)
            gShutdown.exitProcess(0);
        else
            std::exit(0);
    }
}

void UpdateInputStep()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PlayerPlatform::UpdateInput();
}

void SetApplicationPaused(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedFocusLost : kPlayerRunning);
    PlayerPlatform::SavePreferences();
}

void QuitPlayer()
{
    if (gShutdown.playerCleanup != nullptr)
        gShutdown.playerCleanup(true);
}
