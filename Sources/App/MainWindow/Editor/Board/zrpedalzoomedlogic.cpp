/*
 * Answers the zoomed pedal's questions about size, placement and lookup from the arguments alone,
 * with no state kept between calls. The category and model key decide the width and the label
 * places, while addresses are cut at their last slash to get a slot number or a parameter key.
 */
#include "zrpedalzoomedlogic.h"

namespace ZRZoomedPedal {

bool isVolumePedal(int category, const QString& modelKey)
{
    return category == ZR_CATEGORY_VOLUME && modelKey == QLatin1String("VOLUME");
}

bool isNarrow(int category, const QString& modelKey)
{
    return category == ZR_CATEGORY_WAH || isVolumePedal(category, modelKey);
}

QSize sizeFor(int category, const QString& modelKey)
{
    return QSize(isNarrow(category, modelKey) ? kNarrowWidth : kWideWidth, kHeight);
}

bool canZoom(const stAmpPedalData* record)
{
    return record && record->category != ZR_CATEGORY_EMPTY_SLOT;
}

QPoint popupPosition(const QRect& control, int labelWidth, int pedalWidth)
{
    // QRect's right and bottom are left + width - 1 and top + height - 1.
    int x = (control.left() + control.right()) / 2;
    const int y = (control.top() + control.bottom()) / 2 + kPopupBelowMiddle;
    // A control at (150, 100) of 40 x 40 has its middle at (169, 119), so y is 134. With a label
    // 60 wide on a pedal 220 wide, 169 + 60 is too far right, and one step gives x = 149.
    while (x + labelWidth > pedalWidth)
        x -= kPopupFitStep;
    return QPoint(x, y);
}

int componentPosition(const QString& componentPath)
{
    bool ok = false;
    // Without a slash lastIndexOf gives -1, so the whole text is read: "7" yields 7.
    const int position = componentPath.mid(componentPath.lastIndexOf(QLatin1Char('/')) + 1).toInt(&ok, 10);
    return ok ? position : 0;
}

QString keyOfAddress(const QString& address)
{
    return address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
}

stParamData* findParam(stAmpPedalData& record, const QString& key)
{
    // The first match wins, and the result points into the record, not to a copy.
    for (stParamData& param : record.params)
        if (param.key == key)
            return &param;
    return nullptr;
}

namespace {
QRect nameLabel(int x, int y)
{
    return QRect(x, y, kNameLabelWidth, kNameLabelHeight);
}
} // namespace

QRect amountLabelRect(const QString& modelKey)
{
    if (modelKey == QLatin1String("VELTRO"))
        return nameLabel(27, 77);
    if (modelKey == QLatin1String("HARMONY"))
        return nameLabel(26, 125);
    return QRect();
}

QRect scaleLabelRect(const QString& modelKey)
{
    return modelKey == QLatin1String("HARMONY") ? nameLabel(27, 20) : QRect();
}

QRect keyLabelRect(const QString& modelKey)
{
    return modelKey == QLatin1String("HARMONY") ? nameLabel(121, 20) : QRect();
}

} // namespace ZRZoomedPedal
