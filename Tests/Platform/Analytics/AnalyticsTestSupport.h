#pragma once
// What the analytics tests share: a fresh device home and bundle per test,
// the client's state of a new run, the device clock at 0, and uploads that
// go to a recorder instead of the network.
#include "Platform/Analytics/AnalyticsStore.h"
#include "Platform/Analytics/AnalyticsUpload.h"
#include "Tests/Support/SimulatedDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A key of the application key's form.
extern const char* const kTestApplicationKey;

class AnalyticsTest : public ::testing::Test
{
public:
    // Every request the client posted, and what the recorder answers.
    static std::vector<AnalyticsPostRequest> posts;
    static AnalyticsPostResult answer;

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "<bundle>/Analytics.settings".
    void WriteSettings(const std::string& text);
    // Key and endpoint lines for the settings file.
    static std::string Settings(const std::string& key, const std::string& url);
    // What the store file holds, read through a connection of its own.
    AnalyticsRecords StoredRecords();
    AnalyticsRecords PendingRecords();
    bool StoreFileExists();

    ScopedDeviceHome home;
    std::string bundle;

private:
    static AnalyticsPostResult RecordPost(const AnalyticsPostRequest& request);

    std::string m_PreviousBundle;
    AnalyticsPostFunction m_PreviousPost = nullptr;
};

// Unpacks a gzip stream; false when the bytes are not one.
bool Gunzip(const std::string& compressed, std::string* bytes);
