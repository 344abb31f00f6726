#include "updatefeed.h"

#include "zrlog.h"
#include "zrupdatesconstants.h"

#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>

namespace ZRUpdateFeed {

namespace {
    QString stripToLastV(const QString& text)
    {
        const int v = qMax(text.lastIndexOf(QLatin1Char('v')), text.lastIndexOf(QLatin1Char('V')));
        return v < 0 ? text : text.mid(v + 1);
    }

    int decimalPart(const QString& part)
    {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        return ok ? value : 0;
    }

    // Why a feed is refused before it is read: too large, or nested deeper than
    // any real feed (a handful of levels). Empty when the feed may be read.
    QString refusal(const QByteArray& text)
    {
        if (text.size() > kMaxFeedBytes)
            return QStringLiteral("The update feed is larger than %1 bytes").arg(kMaxFeedBytes);
        QXmlStreamReader xml(text);
        int depth = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement && ++depth > kMaxFeedDepth)
                return QStringLiteral("The update feed nests elements deeper than %1").arg(kMaxFeedDepth);
            if (token == QXmlStreamReader::EndElement)
                --depth;
        }
        return QString();
    }

} // namespace

int compareVersions(const QString& newVersion, const QString& current)
{
    const QString a = stripToLastV(newVersion);
    const QString b = stripToLastV(current);
    ZR_PLAIN("versionNew: %s, versionCur:%s", qUtf8Printable(a), qUtf8Printable(b));
    const QStringList pa = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList pb = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int common = qMin(pa.size(), pb.size());
    for (int i = 0; i < common; ++i) {
        const int x = decimalPart(pa.at(i));
        const int y = decimalPart(pb.at(i));
        if (x != y)
            return x - y;
    }
    return pa.size() - pb.size();
}

bool isZrFamilyId(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok && value == ZR::kFeedFamilyId;
}

namespace {
    // Family search: every element is entered except a non-matching Family,
    // which is skipped whole. The root itself may be the family. False when
    // the feed holds no family of ours.
    bool enterFamily(QXmlStreamReader& xml)
    {
        for (;;) {
            if (xml.isStartElement() && xml.name() == QLatin1String("Family")) {
                const QXmlStreamAttributes attrs = xml.attributes();
                if (attrs.value(QLatin1String("Name")) == QLatin1String(ZR::kFeedFamilyName)
                    && isZrFamilyId(attrs.value(QLatin1String("FamilyID")).toString()))
                    return true;
                xml.skipCurrentElement();
            }
            xml.readNext();
            if (xml.atEnd() || xml.hasError())
                return false;
        }
    }

    // Enters the first child of the current element that `wanted` accepts,
    // skipping the others whole. False when there is none.
    template <typename Wanted> bool enterChild(QXmlStreamReader& xml, Wanted wanted)
    {
        while (xml.readNextStartElement()) {
            if (wanted())
                return true;
            xml.skipCurrentElement();
        }
        return false;
    }

    // One Revision element: it replaces the version found so far when it is higher.
    void takeRevision(const QXmlStreamAttributes& attrs, const Query& query, Result& result)
    {
        QString version = attrs.value(QLatin1String("Version")).toString();
        const QString appUrl = attrs.value(QLatin1String("MacImageUrl")).toString();
        ZR_PLAIN("got new revision: %s", qUtf8Printable(version));
        ZR_PLAIN("got new app: %s", qUtf8Printable(appUrl));
        if (version.isEmpty())
            return;
        if (!query.appCheck) {
            if (version.size() == 8)
                version += QLatin1String(".00");
            ZR_PLAIN("reading fw details");
            if (compareVersions(version, result.fwVersion) > 0) {
                result.fwVersion = version;
                result.fwUrl = attrs.value(QLatin1String("ImageUrl")).toString();
                result.fwSha256 = attrs.value(QLatin1String("ImageSha256")).toString();
            }
        } else {
            ZR_PLAIN("reading app details");
            if (compareVersions(version, result.appVersion) > 0) {
                result.appVersion = version;
                result.appUrl = appUrl;
                result.appSha256 = attrs.value(QLatin1String("MacImageSha256")).toString();
                ZR_PLAIN("app url is %s", qUtf8Printable(result.appUrl));
            }
        }
    }
} // namespace

Result read(QIODevice* feed, const Query& query)
{
    Result result;
    result.fwVersion = query.fwVersion;
    result.appVersion = query.appVersion;

    // One byte past the limit is enough to know the feed is too large.
    const QByteArray text = feed ? feed->read(kMaxFeedBytes + 1) : QByteArray();
    const QString refused = refusal(text);
    if (!refused.isEmpty()) {
        result.status = Result::ParseError;
        result.errorText = refused;
        ZR_PLAIN("%s", qUtf8Printable(refused));
        return result;
    }
    QXmlStreamReader xml(text);
    auto parseFailure = [&]() {
        result.status = Result::ParseError;
        result.errorText = xml.errorString();
        result.errorLine = xml.lineNumber();
        result.errorColumn = xml.columnNumber();
        ZR_PLAIN("%s at line: %d, column: %d", qUtf8Printable(result.errorText), int(result.errorLine),
            int(result.errorColumn));
        return result;
    };
    auto notFound = [&]() {
        result.status = Result::NotFound;
        return result;
    };

    // The root element.
    if (!xml.readNextStartElement())
        return parseFailure();
    if (!enterFamily(xml))
        return notFound();
    // The product among the family's children, then the revision list among the product's.
    const bool product = enterChild(xml, [&]() {
        return xml.name() == QLatin1String("Product")
            && xml.attributes().value(QLatin1String("Name")) == query.productName;
    });
    if (!product)
        return notFound();
    const bool revisions = enterChild(xml, [&]() {
        ZR_PLAIN("%s", qUtf8Printable(xml.name().toString()));
        return xml.name() == QLatin1String("Revisions");
    });
    if (!revisions)
        return notFound();

    // The revisions: the highest version wins, the first of equal ones.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ZR_PLAIN("%s", qUtf8Printable(xml.name().toString()));
            if (xml.name() != QLatin1String("Revision")) {
                xml.skipCurrentElement();
                continue;
            }
            takeRevision(xml.attributes(), query, result);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("Revisions")) {
                ZR_PLAIN("reached end element");
                break;
            }
            if (xml.name() == QLatin1String("Revision") && xml.hasError())
                return parseFailure();
        }
    }
    if (xml.hasError())
        return parseFailure();
    result.status = Result::Read;
    return result;
}

} // namespace ZRUpdateFeed
