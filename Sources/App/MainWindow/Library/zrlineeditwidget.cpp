#include "zrlineeditwidget.h"

#include "zrshownname.h"

#include "zrlibraryconstants.h"
#include "zrpresetwidget.h"
#include "zrconstants.h"
#include "zrcommunicationmanager.h"
#include "zrviewshost.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

using namespace ZRLibrary;

namespace {
// The preset in the device's edit buffer, as far as this process knows it.
QString editBufferKey()
{
    const ZRDeviceData* model = ZRCommunicationManager::getInstance()->m_pDeviceData;
    if (!model || model->presetIndex.isEmpty())
        return QString();
    return (model->isUserPreset ? QStringLiteral("user/") : QStringLiteral("factory/")) + model->presetIndex;
}
} // namespace

ZRLineEditWidget::ZRLineEditWidget(QString name, QWidget* parent)
    : QWidget(parent)
    , m_strShownName(name)
    , m_strStoredName(name)
{
    // A name from the device is shown as it is, never read as markup.
    m_pLabel = new QLabel(ZRShownName::of(name), this);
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
    m_pLineEdit->setMaxLength(ZR::kPresetNameMaxLength);
    m_pLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(ZR::kPresetNamePattern)), m_pLineEdit));
    m_pLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_pLineEdit->hide();
    m_pLineEdit->installEventFilter(this);
    connect(
        m_pLineEdit, &QLineEdit::editingFinished, this, &ZRLineEditWidget::onPresetNameChanged, Qt::UniqueConnection);
    if (auto* row = qobject_cast<QBoxLayout*>(layout()))
        row->insertWidget(0, m_pLineEdit);
}

void ZRLineEditWidget::showName(const QString& name)
{
    if (m_pLineEdit)
        m_pLineEdit->setText(name);
    m_pLabel->setText(ZRShownName::of(name));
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
    // Whatever changes the edit buffer while the rename is open cancels it.
    ZRViewsHost* host = ZRViewsHost::instance();
    connect(host, &ZRViewsHost::editBufferChanged, this, &ZRLineEditWidget::cancelEdit, Qt::UniqueConnection);
    connect(host, &ZRViewsHost::windowCleared, this, &ZRLineEditWidget::cancelEdit, Qt::UniqueConnection);
    // The edit starts on the name shown, all of it selected: typing replaces a name
    // the validator would refuse to extend.
    m_pLineEdit->setText(m_pLabel->text());
    m_strOpenedOn = editBufferKey();
    m_pLabel->hide();
    m_pLineEdit->show();
    m_pLineEdit->selectAll();
    setFocusProxy(m_pLineEdit);
    setFocus(Qt::OtherFocusReason);
}

void ZRLineEditWidget::cancelEdit()
{
    if (!isEditing())
        return;
    // Hidden first: the focus loss that the hide causes then finds no rename open.
    m_pLineEdit->hide();
    setFocusProxy(nullptr);
    m_pLineEdit->setText(m_pLabel->text());
    m_pLabel->show();
}

void ZRLineEditWidget::commitEdit()
{
    if (!isEditing())
        return;
    if (!m_pLineEdit->hasAcceptableInput()) {
        cancelEdit();
        return;
    }
    onPresetNameChanged();
}

bool ZRLineEditWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pLineEdit || !isEditing())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape
            || ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_pLineEdit->hasAcceptableInput())) {
            cancelEdit();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && !m_pLineEdit->hasAcceptableInput()
               && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        cancelEdit(); // the edit's own context menu does not end it
    }
    return QWidget::eventFilter(watched, event);
}

void ZRLineEditWidget::onPresetNameChanged()
{
    if (!isEditing())
        return; // the hide below ends editing a second time
    // Nothing typed: the edit holds the name it opened on, cut to the length it
    // takes when the preset's name is longer. The preset keeps its name, whole.
    if (!m_pLineEdit->isModified()) {
        cancelEdit();
        return;
    }
    // The device went away, or another preset is in the edit buffer now: the name
    // was not meant for it, and nothing is sent or kept.
    if (!ZRCommunicationManager::isPortOpen() || m_strOpenedOn.isEmpty() || editBufferKey() != m_strOpenedOn) {
        cancelEdit();
        return;
    }
    const QString text = m_pLineEdit->text();
    m_pLineEdit->hide();
    setFocusProxy(nullptr);
    m_pLabel->setText(text);
    m_pLabel->show();
    // The edit opened on the name as shown: left as it was, it names the same preset.
    if (text.compare(m_strShownName, Qt::CaseInsensitive) == 0 || text == ZRShownName::of(m_strShownName))
        return;
    m_strShownName = text;
    // The name is for this row's preset: the manager sends it only while the edit
    // buffer holds that one. The title shows it when it is the preset on show.
    const auto* row = qobject_cast<const ZRPresetWidget*>(parentWidget());
    const int slot = row ? row->presetIndex() : -1;
    if (slot < 0 || editBufferKey() == QStringLiteral("user/") + QString::number(slot))
        emit presetNameEdited(text);
    ZRCommunicationManager::getInstance()->renamePresetOnDevice(text, slot);
}
