#pragma once
// What an upload sends and how: the pending records as JSON text, gzip
// compressed, in the body of one HTTP POST to the configured endpoint.
//
// Body (before compression), numbers in decimal, times in device-clock
// seconds with six decimals, a session's "closeTime" null while it is open:
//   {"sessions":[{"id":1,"applicationKey":"...","startTime":0.000000,
//                 "closeTime":12.500000,"resumes":0}, ...],
//    "events":[{"id":1,"session":1,"time":0.000000,"name":"start"}, ...]}
#include "Platform/Analytics/AnalyticsStore.h"

#include <string>
#include <vector>

std::string EncodeAnalyticsRecords(const AnalyticsRecords& records);

// A gzip stream (RFC 1952) of the bytes; false with error when zlib fails.
bool GzipCompress(const std::string& bytes, std::string* compressed, std::string* error);

struct AnalyticsPostRequest
{
    std::string url;
    // "Name: value" lines.
    std::vector<std::string> headers;
    std::string body;
};

struct AnalyticsPostResult
{
    // False when no answer came (no connection, timeout, refused URL).
    bool answered = false;
    // The HTTP status of the answer.
    long status = 0;
    // Why there was no answer.
    std::string error;
};

// Performs one POST. The default sends it with libcurl: http and https only,
// no redirects followed, certificates checked, bounded connect and transfer
// times; the answer's body is not kept.
typedef AnalyticsPostResult (*AnalyticsPostFunction)(const AnalyticsPostRequest& request);
AnalyticsPostResult PostWithCurl(const AnalyticsPostRequest& request);

AnalyticsPostFunction GetAnalyticsPostFunction();
// Test-only: uploads go through the function (null: the default) instead.
// Returns the previous one.
AnalyticsPostFunction SetAnalyticsPostFunctionForTests(AnalyticsPostFunction post);
