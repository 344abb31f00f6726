/*
 * Routes footswitch links between the editor and the three tiles. A request that comes in carries
 * a record or a mask, and the bits in it pick the tiles that hear it. A report from the device
 * names a single bit, so it reaches one tile at most. Clicks travel the other way: the category
 * and value signal of each tile is sent on as the panel's own, so receivers need only one
 * connection.
 */
#include "footswitchlayout.h"

#include "zrcommunicationmanager.h"

#include <QHBoxLayout>

FootSwitchLayout* FootSwitchLayout::m_pInstance = nullptr;

FootSwitchLayout* FootSwitchLayout::getInstance(FootSwitchLayout::FSType type, QWidget* parent)
{
    // The pointer is set only once the constructor has returned, so nothing that runs inside the
    // constructor may call getInstance.
    if (!m_pInstance)
        m_pInstance = new FootSwitchLayout(type, parent);
    return m_pInstance;
}

FootSwitchLayout::FootSwitchLayout(FSType type, QWidget* parent)
    : QWidget(parent)
{
    const QString image = QStringLiteral(":/images/FootSwitch/fT_size.png");
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("ZRFootSwitchLayout"));
    m_pFootSwitchA
        = new FootSwitchWidget(QStringLiteral("A"), true, image, type, stAmpPedalData::ASSIGN_CTRL_A, holder);
    m_pFootSwitchB
        = new FootSwitchWidget(QStringLiteral("B"), true, image, type, stAmpPedalData::ASSIGN_CTRL_B, holder);
    m_pFootSwitchC
        = new FootSwitchWidget(QStringLiteral("C"), true, image, type, stAmpPedalData::ASSIGN_CTRL_C, holder);
    for (FootSwitchWidget* tile : { m_pFootSwitchA, m_pFootSwitchB, m_pFootSwitchC })
        tile->setObjectName(QStringLiteral("ZRFootSwitchWidget"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pFootSwitchA);
    row->addWidget(m_pFootSwitchB);
    row->addWidget(m_pFootSwitchC);
    // Installing the row makes the panel, not holder, the parent of the tiles.
    setLayout(row);

    // Only the category and value overload is passed on. The relay runs inside the tile's own
    // emit, so clickedRecord is still set when receivers ask for it.
    for (FootSwitchWidget* tile : { m_pFootSwitchA, m_pFootSwitchB, m_pFootSwitchC })
        connect(tile, qOverload<int, int>(&FootSwitchWidget::footSwitchClicked), this,
            &FootSwitchLayout::footSwitchClicked, Qt::UniqueConnection);
}

FootSwitchLayout::~FootSwitchLayout()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

QList<FootSwitchWidget*> FootSwitchLayout::tilesFor(int mask) const
{
    QList<FootSwitchWidget*> tiles;
    for (FootSwitchWidget* tile : { m_pFootSwitchA, m_pFootSwitchB, m_pFootSwitchC })
        if (mask & int(tile->bit()))
            tiles << tile;
    return tiles;
}

void FootSwitchLayout::updateFootSwitchAssignments(QSharedPointer<stAmpPedalData> record)
{
    if (!record)
        return;
    for (FootSwitchWidget* tile : tilesFor(record->footSwitchMask))
        tile->updateFootSwitchAssignment(record);
}

void FootSwitchLayout::clearFootSwitchAssignment(stAmpPedalData::E_ASSIGN_TYPE mask)
{
    // Clearing a tile takes its bit off the linked record, but the list of tiles was fixed before
    // the loop began.
    for (FootSwitchWidget* tile : tilesFor(int(mask)))
        tile->clearFootSwitchAssignment();
}

void FootSwitchLayout::updateFootSwitchButtonState(QSharedPointer<stAmpPedalData> record)
{
    if (!record)
        return;
    for (FootSwitchWidget* tile : tilesFor(record->footSwitchMask))
        tile->updateFootSwitchButtonState(record);
}

void FootSwitchLayout::onFootSwitchAssignmentChangedFromDevice(int index, int bit)
{
    FootSwitchWidget* tile = nullptr;
    // The value must be exactly one bit; a combination of bits matches no case and is dropped.
    switch (bit) {
    case stAmpPedalData::ASSIGN_CTRL_A:
        tile = m_pFootSwitchA;
        break;
    case stAmpPedalData::ASSIGN_CTRL_B:
        tile = m_pFootSwitchB;
        break;
    case stAmpPedalData::ASSIGN_CTRL_C:
        tile = m_pFootSwitchC;
        break;
    default:
        return;
    }
    // When the lookup gives null, the tile releases its block and shows itself empty.
    tile->onFootSwitchAssignmentChangedFromDevice(ZRCommunicationManager::getInstance()->getAmpPedalDataAtIndex(index));
}
