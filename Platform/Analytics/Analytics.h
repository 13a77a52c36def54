#pragma once
// The usage-analytics client the application shell starts and closes:
// sessions and events kept in a local store, uploaded only to an endpoint
// that is configured (none by default, so nothing leaves the device).
//
// Settings: the file "Analytics.settings" in the application bundle (see
// Platform/Analytics/AnalyticsSettings.h for its format) gives the
// application key and the upload endpoint. Without a key there are no
// sessions; a key without the application key's form is refused (no
// session) with one error in the log.
//
// Store: the sqlite3 database "<Caches>/Analytics/analytics.sqlite3" in the
// device's Caches folder (see Platform/Analytics/AnalyticsStore.h); it keeps
// the records of every run, sent or not. Times come from the device clock.
// A store that cannot be opened logs one error and no session is started;
// a write that fails logs one error and the session goes on.
//
// Upload: the pending records, gzip compressed, in one POST to the
// endpoint (Platform/Analytics/AnalyticsUpload.h). They count as sent only
// on a 2xx answer; any other outcome keeps them pending and logs one line.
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

// "<Caches>/Analytics/analytics.sqlite3"; empty when the device has no
// Caches folder.
std::string AnalyticsStorePath();

// Test-only: closes the store and forgets the session, as the end of a run.
void ResetAnalyticsForTests();
