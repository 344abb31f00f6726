#pragma once
// Layout of a firmware image file: a 4-byte header word, then sections of a
// big-endian device address, a big-endian data length and the data bytes, to
// the end of the file; fewer than 8 bytes after the last section are padding.
// Pure logic: no I/O, no Qt objects.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace ZRFirmwareImage {

struct Section
{
    quint32 address = 0; // device address of the first data byte
    int dataOffset = 0; // offset of the first data byte in the image
    quint32 length = 0; // data bytes
};

// Why an image cannot be written into the device.
enum class Fault {
    None,
    ShorterThanHeader, // fewer than 4 bytes
    SectionPastEnd, // a section's data runs past the end of the file
    OddLength, // blocks carry whole byte pairs
    NoSection, // nothing but padding after the header word
};

struct Layout
{
    Fault fault = Fault::None;
    int faultOffset = -1; // where the fault was found
    QVector<Section> sections;
    bool isValid() const { return fault == Fault::None; }
};

// Reads the section table without touching a byte outside the image.
Layout parse(const unsigned char* data, int size);
Layout parse(const QByteArray& image);

// A short English description of a fault for the log and the user.
QString faultText(Fault fault);

// Big-endian 32-bit word; the caller makes sure 4 bytes are there.
inline quint32 readWord(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace ZRFirmwareImage
