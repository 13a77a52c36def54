#pragma once
// The usage-analytics client the application shell starts and closes:
// sessions and events kept in a local store, uploaded only to an endpoint
// that is configured (none by default, so nothing leaves the device).
#include <string>

// The application key setting; empty when none is configured.
std::string AnalyticsApplicationKey();

// Launch: a new session for the application key.
void AnalyticsStartSession(const std::string& applicationKey);
// Entering background and termination.
void AnalyticsCloseSession();
// Entering foreground.
void AnalyticsResumeSession();
// Sends what the store holds to the configured endpoint, if any.
void AnalyticsUpload();
