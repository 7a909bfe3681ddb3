#pragma once

// The floor the wallet's sync is measured against: a plain libcurl transfer into nothing.

#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>

inline std::size_t discardBody(char *, std::size_t size, std::size_t count, void *)
{
    return size * count;
}

// The floor: the same body over the same loopback into nothing, on one kept connection.
class RawTransfer {
public:
    // `timeout`: the most a transfer may take (none when zero).
    RawTransfer(const QString &url, std::size_t expectedBytes, std::chrono::seconds timeout = {})
        : m_curl(curl_easy_init()), m_target(url.toStdString()), m_expected(expectedBytes)
    {
        if (!m_curl)
            return;
        curl_easy_setopt(m_curl, CURLOPT_URL, m_target.c_str());
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &discardBody);
        curl_easy_setopt(m_curl, CURLOPT_PROXY, "");  // a proxy from the environment would measure the proxy
        // As the curl tool sets it: libcurl's own 16 KB default moves the body a third slower here.
        curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, 102400L);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, long(timeout.count()));
    }
    ~RawTransfer()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }
    RawTransfer(const RawTransfer &) = delete;
    RawTransfer &operator=(const RawTransfer &) = delete;

    // Seconds for one transfer; -1 on failure.
    double once()
    {
        if (!m_curl)
            return -1;
        const auto start = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(m_curl);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long status = 0;
        curl_off_t bytes = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(m_curl, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
        if (code != CURLE_OK || status != 200 || std::size_t(bytes) != m_expected) {
            std::fprintf(stderr, "raw transfer failed: %s, status %ld, %lld bytes\n", curl_easy_strerror(code),
                         status, (long long)bytes);
            return -1;
        }
        return seconds;
    }

private:
    CURL *m_curl;
    std::string m_target;
    std::size_t m_expected;
};
