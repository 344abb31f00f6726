// The update feed comes over plain HTTP: any document must be read without a
// crash, and version texts from it must order consistently.
#include "updatefeed.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the query; the rest is the document.
    const bool app = data[0] & 1;
    QByteArray doc(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QBuffer buffer(&doc);
    buffer.open(QIODevice::ReadOnly);
    ZRUpdateFeed::Query query;
    query.productName = app ? QStringLiteral("Tarvo") : QStringLiteral("ZR240");
    query.appCheck = app;
    query.fwVersion = QStringLiteral("01.02.03.04");
    query.appVersion = QStringLiteral("1.0.0");
    const ZRUpdateFeed::Result result = ZRUpdateFeed::read(&buffer, query);
    // What the feed offers is never older than what is in use.
    if (!result.fwVersion.isEmpty() && ZRUpdateFeed::compareVersions(result.fwVersion, query.fwVersion) < 0)
        abort();
    if (!result.appVersion.isEmpty() && ZRUpdateFeed::compareVersions(result.appVersion, query.appVersion) < 0)
        abort();
    // Versions from the document compare antisymmetrically.
    const QString text = QString::fromUtf8(doc);
    const QString a = text.left(text.size() / 2), b = text.mid(text.size() / 2);
    if (sign(ZRUpdateFeed::compareVersions(a, b)) != -sign(ZRUpdateFeed::compareVersions(b, a)))
        abort();
    if (ZRUpdateFeed::compareVersions(a, a) != 0)
        abort();
    (void)ZRUpdateFeed::isZrFamilyId(a);
    return 0;
}
