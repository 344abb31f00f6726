/*
 * Builds the pedal board panel on the first request and returns that same widget afterwards.
 */
#include "pedallayout.h"

namespace {
PedalLayout* gInstance = nullptr;
}

PedalLayout* PedalLayout::getInstance(QWidget* parent)
{
    if (!gInstance)
        gInstance = new PedalLayout(parent);
    return gInstance;
}

PedalLayout::PedalLayout(QWidget* parent)
    : QWidget(parent)
{ }

void PedalLayout::clearUI()
{ }
