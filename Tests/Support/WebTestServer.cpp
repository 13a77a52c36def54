/*
 * Runs a Python HTTP server as a child process and gives tests what they need to talk to it: its
 * URL, a small socket client, files to serve and a certificate for TLS. The constructors end in
 * the one taking Options, which starts the child and reads the port from its output. A port still
 * at 0 means that the server did not come up, so Running() is to be checked first. The control
 * calls go through Get, where a failed request shows only as an empty answer.
 */
#include "Tests/Support/WebTestServer.h"

#include "Runtime/Utilities/File.h"
#include "Tests/Support/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const kScript = ZORVA_FIXTURES_DIR "/../Support/WebTestServer.py";
}

WebTestServer::WebTestServer() : WebTestServer(Options())
{
}

// The lambda puts the folder into an Options inside the initializer, since a delegating
// constructor must hand its arguments on before its own body runs.
WebTestServer::WebTestServer(const std::string& root) : WebTestServer([&root] {
    Options options;
    options.root = root;
    return options;
}())
{
    // Set by this constructor alone: a root given through Options stays the caller's and is not
    // deleted.
    m_OwnedRoot = root;
}

WebTestServer::WebTestServer(const Options& options)
{
    std::vector<std::string> arguments = { kScript, "--root", options.root, "--lifetime",
                                           std::to_string(options.lifetimeSeconds) };
    if (!options.certificateFile.empty() && !options.keyFile.empty())
    {
        arguments.insert(arguments.end(), { "--tls", options.certificateFile, options.keyFile });
        m_TLS = true;
    }
    // The lifetime in milliseconds plus 5 seconds, so that the server's own end comes before this
    // limit: 120.0 gives 125000.
    const int limit = static_cast<int>(options.lifetimeSeconds * 1000.0) + 5000;
    m_Process.reset(new ChildProcess("python3", arguments, {}, limit));
    // Waiting for the newline makes sure the whole port number has arrived before it is parsed. An
    // early return leaves m_Port at 0.
    if (!m_Process->Started() || !m_Process->WaitForOutput("\n", 20000))
        return;
    const std::string out = m_Process->OutputSoFar();
    int port = 0;
    if (std::sscanf(out.c_str(), "listening %d", &port) == 1)
        m_Port = port;
}

WebTestServer::~WebTestServer()
{
    // The child goes first, so that the folder is not deleted while the server may still be
    // serving from it.
    m_Process.reset();
    if (!m_OwnedRoot.empty())
        DeleteFileOrDirectory(m_OwnedRoot);
}

std::string WebTestServer::URL(const std::string& path) const
{
    return std::string(m_TLS ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::string WebTestServer::Get(const std::string& path) const
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return std::string();
    timeval timeout = { 20, 0 };
    // Bounds each recv, not the whole exchange, to 20 seconds, so that a silent server cannot hang
    // the test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size()))
        {
            char buffer[65536];
            ssize_t got;
            // "Connection: close" has the server close when done, so reading to the end of the
            // stream gives the whole response without looking at a content length.
            while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                received.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    // The body starts after the first blank line. The status line is not looked at, so an error
    // page's body is returned like any other.
    const size_t headEnd = received.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : received.substr(headEnd + 4);
}

int WebTestServer::RequestCount() const
{
    // An empty answer turns into 0, so a failed request looks the same as a server that has
    // counted none.
    return std::atoi(Get("/_count").c_str());
}

std::string WebTestServer::LastRequest() const
{
    return Get("/_last");
}

void WebTestServer::Reset() const
{
    Get("/_reset");
}

int UnusedLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the zeroed address is 0, which asks the system to choose one; getsockname then
    // tells which. The socket never listens.
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

std::string MakeTemporaryWebFolder()
{
    // An array rather than a pointer to the literal, because mkdtemp writes the chosen name over
    // the X's.
    char name[] = "/tmp/zorva-web-XXXXXX";
    return mkdtemp(name) != nullptr ? name : "";
}

bool WriteWebTestFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Buffered bytes may fail to reach the file only at the close, so its result counts too. It
    // stands first so that the file is closed even after a short write.
    return std::fclose(out) == 0 && written;
}

std::vector<uint8_t> WebTestBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is (1792 + 1) % 256 = 1. Data shifted by a block is therefore noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) % 256);
    return bytes;
}

bool MakeSelfSignedCertificate(const std::vector<std::string>& names, const std::string& certificateFile,
                               const std::string& keyFile)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = X509_new();
    bool ok = key != nullptr && certificate != nullptr;
    if (ok)
    {
        // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour ago until a day from now; the hour back allows for small clock
        // differences.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        const std::string common = names.empty() ? "test" : names[0];
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1, 0);
        // The issuer is a copy of the subject, which makes the certificate self-issued, so the
        // common name has to be added before this.
        X509_set_issuer_name(certificate, name);
        std::string alternative;
        for (const std::string& entry : names)
        {
            unsigned char address[16];
            const bool ip = inet_pton(AF_INET, entry.c_str(), address) == 1;
            alternative += (alternative.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + entry;
        }
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        const struct
        {
            int nid;
            std::string value;
        } extensions[] = {
            { NID_subject_alt_name, alternative },
            { NID_basic_constraints, "critical,CA:TRUE" },
            { NID_key_usage, "critical,digitalSignature,keyCertSign" },
        };
        for (const auto& e : extensions)
        {
            // With no names there is no alternative name to write, and the extension is left out.
            if (e.value.empty())
                continue;
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, e.nid, e.value.c_str());
            ok = ok && extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
            // X509_add_ext stores a copy, so the extension is freed on each turn; freeing null
            // does nothing.
            X509_EXTENSION_free(extension);
        }
        // Signing comes last because the signature covers the names, dates, key and extensions set
        // above.
        ok = ok && X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    if (ok)
    {
        FILE* out = std::fopen(certificateFile.c_str(), "wb");
        ok = out != nullptr && PEM_write_X509(out, certificate) == 1;
        if (out != nullptr)
            std::fclose(out);
        out = std::fopen(keyFile.c_str(), "wb");
        ok = ok && out != nullptr && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (out != nullptr)
            std::fclose(out);
    }
    // Reached on failure as well; both calls accept null.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}
