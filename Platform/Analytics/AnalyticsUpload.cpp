/*
 * Turns analytics records into a JSON text, compresses bytes to a gzip stream in memory, and
 * performs an HTTP POST with libcurl. The three steps do not call one another; a caller chains
 * them and gets the sender from GetAnalyticsPostFunction. The only shared state is the one-time
 * curl setup and an atomic function pointer that lets tests put in another sender.
 */
#include "Platform/Analytics/AnalyticsUpload.h"

#include "Runtime/Utilities/LogAssert.h"

#include <curl/curl.h>
#include <zlib.h>

#include <atomic>
#include <mutex>

static void AppendJSONString(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
            out += FormatString("\\u%04x", c);
        else
            out += static_cast<char>(c);
    }
    out += '"';
}

static std::string Seconds(double time)
{
    return FormatString("%.6f", time);
}

std::string EncodeAnalyticsRecords(const AnalyticsRecords& records)
{
    std::string out = "{\"sessions\":[";
    for (size_t i = 0; i < records.sessions.size(); ++i)
    {
        const AnalyticsSessionRecord& session = records.sessions[i];
        if (i != 0)
            out += ',';
        out += FormatString("{\"id\":%lld,\"applicationKey\":", static_cast<long long>(session.id));
        AppendJSONString(out, session.applicationKey);
        out += ",\"startTime\":" + Seconds(session.startTime);
        out += ",\"closeTime\":" + (session.closed ? Seconds(session.closeTime) : std::string("null"));
        out += FormatString(",\"resumes\":%lld}", static_cast<long long>(session.resumes));
    }
    out += "],\"events\":[";
    for (size_t i = 0; i < records.events.size(); ++i)
    {
        const AnalyticsEventRecord& event = records.events[i];
        if (i != 0)
            out += ',';
        out += FormatString("{\"id\":%lld,\"session\":%lld,\"time\":", static_cast<long long>(event.id),
                            static_cast<long long>(event.session));
        out += Seconds(event.time);
        out += ",\"name\":";
        AppendJSONString(out, event.name);
        out += '}';
    }
    out += "]}";
    return out;
}

bool GzipCompress(const std::string& bytes, std::string* compressed, std::string* error)
{
    z_stream stream = {};
    // 15 window bits plus 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        *error = "the compressor cannot start";
        return false;
    }
    // deflateBound gives the most the output can need, so one deflate call with Z_FINISH can take
    // in everything and end the stream.
    compressed->assign(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&(*compressed)[0]);
    stream.avail_out = static_cast<uInt>(compressed->size());
    int result = deflate(&stream, Z_FINISH);
    compressed->resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        compressed->clear();
        *error = "the body cannot be compressed";
        return false;
    }
    return true;
}

static size_t DiscardAnswer(char*, size_t size, size_t count, void*)
{
    // libcurl takes a smaller count as a write error and ends the transfer; without a callback it
    // would write the answer to standard output.
    return size * count;
}

AnalyticsPostResult PostWithCurl(const AnalyticsPostRequest& request)
{
    static std::once_flag initialized;
    // call_once keeps threads that post at the same time from running the global setup together.
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    AnalyticsPostResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        result.error = "no HTTP session";
        return result;
    }
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers)
        headers = curl_slist_append(headers, header.c_str());
    // The body goes at once; no waiting for a "100 Continue" first.
    headers = curl_slist_append(headers, "Expect:");

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so request.body has to stay unchanged until the transfer
    // ends. The size is given apart because compressed bytes may hold zeros.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardAnswer);

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK)
    {
        // An HTTP error counts as an answer too: a 500 gives answered true and status 500, and the
        // caller has to judge the status.
        result.answered = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    }
    else
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    // The handle uses the list without copying it, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

static std::atomic<AnalyticsPostFunction> gPostFunction(nullptr);

AnalyticsPostFunction GetAnalyticsPostFunction()
{
    AnalyticsPostFunction post = gPostFunction.load();
    return post != nullptr ? post : PostWithCurl;
}

AnalyticsPostFunction SetAnalyticsPostFunctionForTests(AnalyticsPostFunction post)
{
    // Gives back the raw pointer, null for the default, so passing it in again restores the
    // earlier state.
    return gPostFunction.exchange(post);
}
