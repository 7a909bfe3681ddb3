// The tunnel's output (and terminal text pasted back) searched for its public URL.
#include "FuzzSupport.h"

#include "mining/ProcessCubit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QRegularExpression pattern = tunnelUrlPattern(QStringLiteral("trycloudflare.com"));
    for (const QString &url : tunnelUrlsIn(pattern, QString::fromUtf8(fuzzBytes(data, size)))) {
        // The URL is shown, stored and opened: a plain ASCII https or http address under the domain.
        fuzzCheck(url.startsWith(QStringLiteral("http")), "the URL starts with its scheme");
        fuzzCheck(url.endsWith(QStringLiteral(".trycloudflare.com")), "the URL ends with the domain");
        bool ascii = true;
        for (const QChar c : url)
            ascii = ascii && c.unicode() > 0x20 && c.unicode() < 0x7f;
        fuzzCheck(ascii, "the URL is printable ASCII without spaces");
        fuzzCheck(url == url.toLower(), "the URL is lower-case");
    }
    return 0;
}
