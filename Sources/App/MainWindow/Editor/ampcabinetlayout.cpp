/*
 * Creates one dock widget on the first request and returns that same one afterwards.
 */
#include "ampcabinetlayout.h"

namespace {
AmpCabinetLayout* gInstance = nullptr;
}

AmpCabinetLayout* AmpCabinetLayout::getInstance(QString name, QWidget* parent, QFlags<Qt::WindowType> flags)
{
    // Later calls' name, parent and flags are ignored.
    if (!gInstance)
        gInstance = new AmpCabinetLayout(name, parent, flags);
    return gInstance;
}

AmpCabinetLayout::AmpCabinetLayout(const QString& name, QWidget* parent, QFlags<Qt::WindowType> flags)
    : QDockWidget(name, parent, flags)
{ }

void AmpCabinetLayout::clearUI()
{ }
