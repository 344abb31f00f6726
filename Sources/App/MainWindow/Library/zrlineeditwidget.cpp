#include "zrlineeditwidget.h"

#include "zrlibraryconstants.h"
#include "zrcommunicationmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using namespace ZRLibrary;

ZRLineEditWidget::ZRLineEditWidget(QString name, QWidget* parent)
    : QWidget(parent)
    , m_strShownName(name)
    , m_strStoredName(name)
{
    // A name from the device is shown as it is, never read as markup.
    m_pLabel = new QLabel(name, this);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLabel->setMaximumWidth(kNameMaximumWidth);
    m_pLabel->setObjectName(QLatin1String(kNameWidgetName));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pLabel);
    layout->addStretch();
}

void ZRLineEditWidget::createLineEdit()
{
    // The label shows what the edit would hold: the two always carry the same text
    // outside a rename.
    m_pLineEdit = new QLineEdit(m_pLabel->text(), this);
    m_pLineEdit->setMaximumWidth(kNameMaximumWidth);
    m_pLineEdit->setObjectName(QLatin1String(kNameWidgetName));
    m_pLineEdit->setFocusPolicy(Qt::NoFocus);
    m_pLineEdit->setMaxLength(kNameMaxLength);
    m_pLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kNamePattern)), m_pLineEdit));
    m_pLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pLineEdit->hide();
    connect(
        m_pLineEdit, &QLineEdit::editingFinished, this, &ZRLineEditWidget::onPresetNameChanged, Qt::UniqueConnection);
    if (auto* row = qobject_cast<QBoxLayout*>(layout()))
        row->insertWidget(0, m_pLineEdit);
}

void ZRLineEditWidget::showName(const QString& name)
{
    if (m_pLineEdit)
        m_pLineEdit->setText(name);
    m_pLabel->setText(name);
}

bool ZRLineEditWidget::isEditing() const
{
    return m_pLineEdit && !m_pLineEdit->isHidden();
}

void ZRLineEditWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Without a device a rename could only be queued for whatever preset the
    // device holds at the next connection: the name is not editable then.
    if (!ZRCommunicationManager::isPortOpen())
        return;
    if (!m_pLineEdit)
        createLineEdit();
    m_pLabel->hide();
    m_pLineEdit->show();
    setFocusProxy(m_pLineEdit);
    setFocus(Qt::OtherFocusReason);
}

void ZRLineEditWidget::onPresetNameChanged()
{
    if (!isEditing())
        return; // the hide below ends editing a second time
    const QString text = m_pLineEdit->text();
    m_pLineEdit->hide();
    setFocusProxy(nullptr);
    if (!ZRCommunicationManager::isPortOpen()) {
        // The device went away while the name was edited: nothing is sent or kept.
        showName(m_strShownName);
        m_pLabel->show();
        return;
    }
    m_pLabel->setText(text);
    m_pLabel->show();
    if (text.compare(m_strShownName, Qt::CaseInsensitive) == 0)
        return;
    m_strShownName = text;
    emit presetNameEdited(text);
    ZRCommunicationManager::getInstance()->renamePresetOnDevice(text);
}
