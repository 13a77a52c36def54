#pragma once
// The application object's services that the engine calls directly:
// handing a URL to the system and the idle timer.
//
// The simulated device opens nothing: each URL it is handed is recorded, in
// order, for the player and the tests to see. No URL ever reaches a shell
// or another program.
#include "Platform/Foundation/URL.h"

#include <mutex>
#include <string>
#include <vector>

class SharedApplication
{
public:
    static SharedApplication& Get();

    SharedApplication();

    // Records the URL; true, as the system accepts every URL it is handed.
    bool OpenURL(const URL& url);
    std::vector<std::string> GetOpenedURLs() const;
    void ClearOpenedURLs();

    // While disabled, the screen never dims. Enabled at start.
    void SetIdleTimerDisabled(bool disabled);
    bool IsIdleTimerDisabled() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_OpenedURLs;
    bool m_IdleTimerDisabled;
};
