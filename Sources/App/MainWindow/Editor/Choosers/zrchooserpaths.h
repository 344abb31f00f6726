#pragma once
// The value rules of the model choosers: which page shows which category, the
// picture file of each entry and the picture sizes. Pure functions, no widgets.
#include <QSize>
#include <QString>

// Picture folders of the chooser entries (resource paths).
extern const QString gThumnailPath; // pedal entries, no final slash
extern const QString gAmpThumbnailPath; // amplifier entries
extern const QString gCabinetThumbnailPath; // cabinet entries
extern const QString gPedalThumbPath;
extern const QString gAmpThumbPath;
extern const QString gCabinetThumbPath;

namespace ZRChooser {

// The text shown when a deletion would leave the preset without any component.
extern const char* const kLastPedalMessage;

// Size of every chooser when it is shown (the main window's width).
constexpr int kChooserWidth = 1280;
constexpr int kChooserHeight = 215;
// The filtered pedal chooser sits this far right of the main window and this far
// below the amplifier dock's top.
constexpr int kFilterViewX = 9;
constexpr int kFilterViewDy = 50;
// Size of one pedal entry (its picture's preferred size and the item's size hint).
constexpr int kPedalEntryWidth = 80;
constexpr int kPedalEntryHeight = 130;

// Page of the pedal chooser (from 1, as the category table numbers them) that shows an effect category;
// 0 for a category that has no page.
int pageForCategory(int category);
// The effect category a page shows (inverse of pageForCategory); -1 for no page.
int categoryForPage(int page);
// Button text of a page: "Wah", "Compressor", ... "Other"; empty for no page.
QString pageTitle(int page);

// Picture of a pedal entry: folder, the thumbnail name up to its first "." (the
// whole name without one), "_thumb.png".
QString pedalThumbPath(const QString& thumb);
// Picture of an amplifier entry: folder, the name up to its first "(", "thumb.png".
QString amplifierThumbPath(const QString& thumb);
// Picture of a cabinet entry: folder, the name up to its first ".", "_thumb.png";
// empty (no picture) when the name has no ".".
QString cabinetThumbPath(const QString& thumb);

// Preferred size of an entry's picture for its model's category.
QSize iconSize(int category);

} // namespace ZRChooser
