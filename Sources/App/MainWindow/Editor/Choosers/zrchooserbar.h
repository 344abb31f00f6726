#pragma once
// The buttons of a chooser's bottom bar (Close, Delete), shared by the pedal and the
// amplifier and cabinet choosers.
#include <QPushButton>
#include <QString>

namespace ZRChooserBar {

inline QPushButton* button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMinimumWidth(80);
    button->setObjectName(QStringLiteral("ZRStorePresetButton"));
    return button;
}

} // namespace ZRChooserBar
