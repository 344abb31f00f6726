/*
 * Walks a firmware image from front to back and returns either its section table or the first
 * fault met. No image data is copied: each entry holds an offset into the caller's bytes.
 * TBQUpdater calls this before a run and sends nothing unless the layout is valid.
 */
#include "zrfirmwareimage.h"

namespace ZRFirmwareImage {

namespace {
    constexpr int kHeaderWord = 4;
    constexpr int kSectionHeader = 8;

    // Starts from a fresh layout, so sections gathered before the fault are not handed out.
    Layout failed(Fault fault, int offset)
    {
        Layout layout;
        layout.fault = fault;
        layout.faultOffset = offset;
        return layout;
    }
} // namespace

Layout parse(const unsigned char* data, int size)
{
    if (!data || size < kHeaderWord)
        return failed(Fault::ShorterThanHeader, 0);

    Layout layout;
    qint64 pos = kHeaderWord;
    // Fewer bytes than a section header after the last section are padding, ignored.
    while (size - pos >= kSectionHeader) {
        Section section;
        section.address = readWord(data + pos);
        section.length = readWord(data + pos + 4);
        pos += kSectionHeader;
        // 64-bit arithmetic: a length near 4 GiB must not wrap round.
        if (qint64(section.length) > size - pos)
            return failed(Fault::SectionPastEnd, int(pos - kSectionHeader));
        if (section.length % 2 != 0)
            return failed(Fault::OddLength, int(pos - kSectionHeader));
        section.dataOffset = int(pos);
        // A length of 0 passes both checks and is listed too.
        layout.sections.append(section);
        // If the first section's length is 6, its data starts at 12 and the next header at 18.
        pos += section.length;
    }
    // Files of 4 to 11 bytes end here, having no room for a section header.
    if (layout.sections.isEmpty())
        return failed(Fault::NoSection, kHeaderWord);
    return layout;
}

Layout parse(const QByteArray& image)
{
    return parse(reinterpret_cast<const unsigned char*>(image.constData()), image.size());
}

QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::ShorterThanHeader:
        return QStringLiteral("The file is shorter than a firmware image header.");
    case Fault::SectionPastEnd:
        return QStringLiteral("A section of the firmware image runs past the end of the file.");
    case Fault::OddLength:
        return QStringLiteral("A section of the firmware image has an odd length.");
    case Fault::NoSection:
        return QStringLiteral("The firmware image holds no section.");
    }
    return QString();
}

} // namespace ZRFirmwareImage
