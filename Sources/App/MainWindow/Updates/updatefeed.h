#pragma once
// The update feed ("UpdateTargets.xml") and the ordering of version texts.
// Pure logic over a QIODevice: the update checker turns the result into its
// signals.
#include <QString>

class QIODevice;

namespace ZRUpdateFeed {

// Above 0 when newVersion is newer than current, 0 when equal, below 0 when older.
// Everything up to the last "v"/"V" is ignored; parts are split on "." and read
// as decimal integers (0 when not decimal); with equal common parts the text
// with more parts is the newer.
int compareVersions(const QString& newVersion, const QString& current);

struct Query
{
    QString productName; // "ZR240" or "Tarvo"
    bool appCheck = false; // read MacImageUrl against the application version
    QString fwVersion; // the device's version, the floor of the firmware offer
    QString appVersion; // the running application's version
};

struct Result
{
    enum Status {
        Read, // read to the end of the revision list (or of the document)
        ParseError, // the document is not well-formed XML
        NotFound, // no matching family, product or revision list
    };
    Status status = NotFound;
    QString errorText;
    qint64 errorLine = 0;
    qint64 errorColumn = 0;

    // Best versions found, starting from the ones in use; URLs and digests of
    // the revision that carried them (empty when nothing newer was listed).
    QString fwVersion;
    QString fwUrl;
    QString fwSha256;
    QString appVersion;
    QString appUrl;
    QString appSha256;
};

// A feed larger than kMaxFeedBytes or nested deeper than kMaxFeedDepth is a
// ParseError; nothing of it is read.
inline constexpr int kMaxFeedBytes = 1024 * 1024;
inline constexpr int kMaxFeedDepth = 32;
Result read(QIODevice* feed, const Query& query);

// True when the FamilyID text ("0x5E", "5e", ...) names the ZR family.
bool isZrFamilyId(const QString& text);

} // namespace ZRUpdateFeed
