#pragma once
// The art generator's two halves: the shell's images (splash, toolbar, dialogs,
// busy animation) and the catalogue's images (pedal faces, thumbnails, switches,
// knob film strips, amplifier and cabinet art), each drawn into <out>/images.
#include <QString>

class QImage;

// Draws the shell's images; `convert` is ImageMagick's program (for the GIF), or empty.
bool drawShellArt(const QString& outDir, const QString& convert);
// Draws every image the catalogue XML names.
bool drawCatalogueArt(const QString& outDir, const QString& catalogueXml);

namespace ArtGen {
// Saves <out>/images/<relative>, making its folders; false on failure.
bool save(const QImage& image, const QString& outDir, const QString& relative);
} // namespace ArtGen
