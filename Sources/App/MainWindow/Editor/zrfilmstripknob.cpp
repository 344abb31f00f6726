#include "Editor/zrfilmstripknob.h"

ZRFilmStripKnob::ZRFilmStripKnob(const QString&, int, bool, QWidget* parent)
    : QDial(parent)
{
    setPageStep(1);
    setSingleStep(1);
    setWrapping(false);
}
