/*
 * Builds the link page's widgets and carries choices both ways between them and the communication
 * manager. An effect choice refills the parameter list, whose first entry becomes current and is
 * sent as the link; the chosen parameter then sets the range of the Min and Max knobs. In the
 * other direction the device's link is applied before its range, because value texts and knob
 * limits depend on the selected parameter. The list handlers check m_bApplyingModel before
 * sending, while the knob handlers rely on blocked signals alone. A derived page calls
 * buildSelectionAndRange to create the widgets and supplies the link path and the senders.
 */
#include "zrcontrollerlinkpage.h"

#include "stamppedaldata.h"
#include "zrparaminfo.h"
#include "zrcontrollertext.h"
#include "zrfilmstripknob.h"
#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"
#include "zreditorconstants.h"
#include "zrgesturegeneration.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const char kFilmStrip[] = ":/images/Filmstrips/k-01.png";
constexpr int kKnobSize = 78;
constexpr int kLabelWidth = 90;
constexpr int kLabelHeight = 25;
constexpr int kComboMaxWidth = 120;
constexpr int kEffectComboVisibleItems = 11;
constexpr int kWideDragSpan = 200;
constexpr int kNarrowDragSpan = 30;
constexpr int kNarrowRangeMax = 4; // a range up to this maximum gets the narrow drag span
// The 90 by 25 pixels in both style sheets repeat kLabelWidth and kLabelHeight, so a new label
// size has to be set in all of these places.
const char kTitleStyle[] = "QLabel{background:transparent;min-width:90px; min-height:25px;max-width:90px; "
                           "max-height:25px; color: white;}";
const char kValueStyle[] = "QLabel{background:black;min-width:90px; min-height:25px;max-width:90px; "
                           "max-height:25px; color: white;}";

ZRCommunicationManager* manager()
{
    return ZRCommunicationManager::getInstance(nullptr);
}

QLabel* fixedLabel(const QString& text, const char* styleSheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(styleSheet));
    label->setFixedSize(kLabelWidth, kLabelHeight);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}
} // namespace

// ---- Shared building blocks ----

namespace ZRControllerPage {

KnobColumn addKnobColumn(QWidget* page, QHBoxLayout* row, const QString& title, int minimum, int maximum,
                         int dragSpan)
{
    KnobColumn column;
    QLabel* titleLabel = fixedLabel(title, kTitleStyle, page);
    column.label = fixedLabel(QString(), kValueStyle, page);
    column.knob = new ZRFilmStripKnob(QLatin1String(kFilmStrip), ZREditor::kFilmstripFrames, true, page);
    column.knob->m_iKnobWidth = kKnobSize;
    column.knob->m_iKnobHeight = kKnobSize;
    column.knob->setFixedSize(kKnobSize, kKnobSize);
    column.knob->setSingleStep(1);
    column.knob->m_iDragSpan = dragSpan;
    // The range is set before the caller connects valueChanged, so a value moved by it reaches no
    // handler.
    column.knob->setMinimum(minimum);
    column.knob->setMaximum(maximum);
    // Watching the knob is what lets gestureGeneration later tell which generation a turn of it
    // began on.
    ZRGestureGeneration::shared()->watch(column.knob);

    auto* knobRow = new QHBoxLayout;
    knobRow->setContentsMargins(0, 0, 0, 0);
    knobRow->setSpacing(0);
    knobRow->addWidget(column.knob);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(titleLabel);
    box->addWidget(column.label);
    box->addLayout(knobRow);
    row->addLayout(box);
    return column;
}

void setKnobSilently(ZRFilmStripKnob* knob, int value)
{
    // A blocked valueChanged also means that the value label is not refreshed, so callers set or
    // clear the label themselves.
    const QSignalBlocker blocker(knob);
    knob->setValue(value);
}

bool deviceConnected()
{
    return ZRCommunicationManager::isPortOpen();
}

quint64 gestureGeneration(const QObject* control)
{
    return ZRGestureGeneration::shared()->of(control);
}

} // namespace ZRControllerPage

using namespace ZRControllerPage;

// Marks the page as applying the model for one scope (nesting keeps the outer mark).
class ZRControllerLinkPage::ApplyingModel
{
public:
    explicit ApplyingModel(ZRControllerLinkPage* page)
        : m_page(page)
        , m_previous(page->m_bApplyingModel)
    {
        // The initialiser list has already saved the old mark. When onUpdateEffectAndParamCombo
        // calls clearUI, the inner guard saves true and puts true back, so the outer scope stays
        // marked until it ends.
        m_page->m_bApplyingModel = true;
    }
    ~ApplyingModel() { m_page->m_bApplyingModel = m_previous; }
    ApplyingModel(const ApplyingModel&) = delete;
    ApplyingModel& operator=(const ApplyingModel&) = delete;

private:
    ZRControllerLinkPage* m_page;
    bool m_previous;
};

ZRControllerLinkPage::ZRControllerLinkPage(QWidget* parent)
    : QWidget(parent)
{
}

ZRControllerLinkPage::~ZRControllerLinkPage() = default;

QHBoxLayout* ZRControllerLinkPage::buildSelectionAndRange()
{
    // Passing the page makes this its top-level layout. A widget takes only one, so this method is
    // meant to run once per page.
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    auto* effectTitle = new QLabel(QStringLiteral("Select Effect:"), this);
    effectTitle->setObjectName(QStringLiteral("ZRGenericLabel"));
    m_pEffectCombo = new QComboBox(this);
    // Added before the connection below, so becoming the current entry runs no handler. The entry
    // carries no data, which makes selectedCategory return 0 for it.
    m_pEffectCombo->addItem(QStringLiteral("No Link"));
    m_pEffectCombo->setMaximumWidth(kComboMaxWidth);
    m_pEffectCombo->setMaxVisibleItems(kEffectComboVisibleItems);
    connect(m_pEffectCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZRControllerLinkPage::onEffectComboCurrentIndexChanged, Qt::UniqueConnection);

    auto* paramTitle = new QLabel(QStringLiteral("Select Parameter:"), this);
    paramTitle->setObjectName(QStringLiteral("ZRGenericLabel"));
    m_pParamCombo = new QComboBox(this);
    m_pParamCombo->addItem(QStringLiteral("No Param"));
    ZRGestureGeneration::shared()->watch(m_pEffectCombo);
    ZRGestureGeneration::shared()->watch(m_pParamCombo);
    m_pParamCombo->setMaximumWidth(kComboMaxWidth);
    connect(m_pParamCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ZRControllerLinkPage::onParamComboCurrentIndexChanged, Qt::UniqueConnection);

    auto* selection = new QVBoxLayout;
    selection->setContentsMargins(0, 0, 0, 0);
    selection->setSpacing(0);
    selection->addWidget(effectTitle);
    selection->addWidget(m_pEffectCombo);
    selection->addSpacing(10);
    selection->addWidget(paramTitle);
    selection->addWidget(m_pParamCombo);
    top->addLayout(selection);

    const KnobColumn min = addKnobColumn(this, top, QStringLiteral("Min"), 0, 99);
    m_pMinValueLabel = min.label;
    m_pMinKnob = min.knob;
    // Connected only after addKnobColumn has set the range, so a knob reports nothing while it is
    // being built.
    connect(m_pMinKnob, &QAbstractSlider::valueChanged, this, &ZRControllerLinkPage::onMinValueChanged);
    const KnobColumn max = addKnobColumn(this, top, QStringLiteral("Max"), 0, 99);
    m_pMaxValueLabel = max.label;
    m_pMaxKnob = max.knob;
    connect(m_pMaxKnob, &QAbstractSlider::valueChanged, this, &ZRControllerLinkPage::onMaxValueChanged);
    return top;
}

QList<KnobColumn> ZRControllerLinkPage::linkedColumns() const
{
    // The list is put together at each call from the current pointers. A page that overrides it to
    // add columns has them enabled, cleared and disabled along with these two.
    return {{m_pMinValueLabel, m_pMinKnob}, {m_pMaxValueLabel, m_pMaxKnob}};
}

void ZRControllerLinkPage::setLinkedKnobsEnabled(bool enabled)
{
    for (const KnobColumn& column : linkedColumns())
        column.knob->setEnabled(enabled);
}

// ---- Texts and the selection ----

void ZRControllerLinkPage::getDisplayNameForPedalType(int category, QString& name)
{
    ZRControllerText::categoryDisplayName(category, name);
}

QString ZRControllerLinkPage::selectedKey() const
{
    // Only entries filled from the model carry a string address. "No Param" and an empty list give
    // a variant of another type, and so an empty key.
    const QVariant data = m_pParamCombo ? m_pParamCombo->currentData() : QVariant();
    return data.type() == QVariant::String ? ZRControllerText::keyOfAddress(data.toString()) : QString();
}

int ZRControllerLinkPage::selectedCategory() const
{
    return m_pEffectCombo ? m_pEffectCombo->currentData().toInt() : 0;
}

QString ZRControllerLinkPage::selectedModel() const
{
    return manager()->getEffectName(selectedCategory());
}

QString ZRControllerLinkPage::getMinOrMaxLabelText(int value)
{
    return ZRParamInfo::getValue(selectedCategory(), selectedKey(), selectedModel(), value);
}

// ---- The lists ----

void ZRControllerLinkPage::onUpdateEffectAndParamCombo()
{
    if (!m_pEffectCombo)
        return;
    const ApplyingModel applying(this);
    // The lists name the blocks of a chain that has changed: one left open would
    // offer a block that is gone, or another preset's.
    m_pEffectCombo->hidePopup();
    if (m_pParamCombo)
        m_pParamCombo->hidePopup();
    // Leaves "No Link" as the only and current entry, so the page is unlinked when this method
    // ends, until a link is chosen or applied.
    clearUI();
    // Entries behind the current "No Link" change no current entry: no handler runs.
    const QList<int> categories = manager()->getDataForEffectCombo();
    for (int category : categories) {
        QString name;
        getDisplayNameForPedalType(category, name);
        // The category is stored as an int, the type applyLinkFromDevice looks for when it
        // searches this list.
        m_pEffectCombo->addItem(name, category);
    }
}

void ZRControllerLinkPage::fillParamCombo(int category)
{
    // The first entry the list gets links the controller in the effect choice's gesture.
    const QScopedValueRollback<bool> filling(m_bFillingParams, true);
    m_pParamCombo->clear();
    // Must be set before the first addItem below: that call makes entry 0 current and runs the
    // parameter handler at once, which takes the block to link from here. The pointer is weak, so
    // the page does not keep a removed block alive.
    m_linkBlock = manager()->getAmpPedalDataAtIndex(manager()->getEffectIndex(category));
    QStringList addresses;
    const QStringList keys = manager()->getDataForParamCombo(category, addresses);
    const QString model = manager()->getEffectName(category);
    // Keys and addresses are paired by position, and the loop ends with the shorter list. If
    // either is empty, the list stays empty and no link is sent.
    for (int i = 0; i < keys.size() && i < addresses.size(); ++i) {
        const QString name = ZRParamInfo::getDisplayTextForParam(category, keys.at(i), model);
        // With the list's signals live, the first entry links the controller at once.
        m_pParamCombo->addItem(ZRParamInfo::getTextInLowerCase(name), addresses.at(i));
    }
}

void ZRControllerLinkPage::onEffectComboCurrentIndexChanged(int index)
{
    if (index > 0) {
        setLinkedKnobsEnabled(true);
        fillParamCombo(m_pEffectCombo->itemData(index).toInt());
        // With live signals the parameter handler has already done this. The call is for the cases
        // where that handler did not run, because the list's signals are blocked or no entry was
        // added.
        onUpdateMinMaxValues();
        return;
    }
    m_pParamCombo->clear();
    // An index of -1 comes from emptying the list, not from a choice of "No Link", so nothing is
    // sent for it.
    if (index < 0)
        return;
    // "No Link" chosen.
    for (const KnobColumn& column : linkedColumns()) {
        column.label->clear();
        setKnobSilently(column.knob, 0);
        column.knob->setEnabled(false);
    }
    if (!m_bApplyingModel && deviceConnected())
        manager()->setNoLink(linkPath(), gestureGeneration(m_pEffectCombo));
}

void ZRControllerLinkPage::onParamComboCurrentIndexChanged(int index)
{
    // itemData gives an invalid variant for -1, which the list reports when it is cleared, so the
    // check below covers an emptied list too.
    const QVariant data = m_pParamCombo->itemData(index);
    if (index < 0 || data.type() != QVariant::String)
        return;
    // An entry that became current while the list was being filled belongs to the effect choice,
    // so it carries the generation of the effect list's gesture. A direct choice carries that of
    // the parameter list.
    if (!m_bApplyingModel && deviceConnected())
        sendLink(m_linkBlock.toStrongRef(), ZRVocab::linkTail(ZRControllerText::linkOfAddress(data.toString())),
                 m_bFillingParams ? gestureGeneration(m_pEffectCombo) : gestureGeneration(m_pParamCombo));
    onUpdateMinMaxValues();
}

// ---- Min and Max ----

void ZRControllerLinkPage::onUpdateMinMaxValues()
{
    const int max = ZRParamInfo::getMaxValue(selectedCategory(), selectedKey(), selectedModel());
    for (ZRFilmStripKnob* knob : {m_pMinKnob, m_pMaxKnob}) {
        // A value outside the new range is pulled in silently; its label keeps its text.
        const QSignalBlocker blocker(knob);
        knob->setMinimum(0);
        knob->setMaximum(max);
        // A short range over the wide span would need 50 pixels a step for a maximum of 4 (200 /
        // 4); the narrow span needs 7.5 (30 / 4). A maximum of 5 already gets the wide span.
        knob->m_iDragSpan = max > kNarrowRangeMax ? kWideDragSpan : kNarrowDragSpan;
    }
}

void ZRControllerLinkPage::onMinValueChanged(int value)
{
    // No check of m_bApplyingModel follows, so code that moves this knob for the device or the
    // model has to block its signals, or the value would be sent straight back. The same holds for
    // Max.
    m_pMinValueLabel->setText(getMinOrMaxLabelText(value));
    if (deviceConnected())
        sendMin(value, gestureGeneration(m_pMinKnob));
}

void ZRControllerLinkPage::onMaxValueChanged(int value)
{
    m_pMaxValueLabel->setText(getMinOrMaxLabelText(value));
    if (deviceConnected())
        sendMax(value, gestureGeneration(m_pMaxKnob));
}

void ZRControllerLinkPage::applyMinFromDevice(int value)
{
    // The label is set by hand because the silent knob does not report. It shows the value as
    // received, while the knob clamps it to its range, so the range of the parameter has to be in
    // place first.
    m_pMinValueLabel->setText(getMinOrMaxLabelText(value));
    setKnobSilently(m_pMinKnob, value);
}

void ZRControllerLinkPage::applyMaxFromDevice(int value)
{
    m_pMaxValueLabel->setText(getMinOrMaxLabelText(value));
    setKnobSilently(m_pMaxKnob, value);
}

bool ZRControllerLinkPage::applyRangeFromDevice(const QString& link, int min, int max, bool requireSameLink)
{
    const QVariant data = m_pParamCombo->currentData();
    // Without a selected parameter there is nothing to format the values for, so labels and knobs
    // stay untouched.
    if (data.type() != QVariant::String)
        return false;
    if (requireSameLink && ZRControllerText::linkOfAddress(data.toString()) != link)
        return false;
    applyMinFromDevice(min);
    applyMaxFromDevice(max);
    return true;
}

bool ZRControllerLinkPage::applyReadBack(const QString& link, int min, int max)
{
    const QVariant data = m_pParamCombo ? m_pParamCombo->currentData() : QVariant();
    const QString shown =
        data.type() == QVariant::String ? ZRControllerText::linkOfAddress(data.toString()) : QString();
    // A link of the user's still on its way is the one the device ends on: the lists keep it.
    ZRCommunicationManager* manager = ZRCommunicationManager::getInstance(nullptr);
    // When both are empty the page is already unlinked: this step is skipped and the range call
    // below returns false.
    if (shown != link && manager->takesDeviceWord(linkPath())) {
        int category = -1;
        const ZRDeviceData* model = manager->m_pDeviceData;
        const int position = link.isEmpty() ? -1 : ZRVocab::linkPosition(link);
        // If the link's position lies outside the chain or holds no block with data, category
        // stays -1 and the lists are left to show no block.
        if (model && position >= 0 && position < model->components.size()) {
            const ZRComponent* block = model->components.at(position);
            if (block && block->data)
                category = block->data->category;
        }
        applyLinkFromDevice(link, category);
    }
    // Comes after the link because it applies values only if the lists now show that link. If they
    // kept the user's pending link instead, the device's range is left out.
    return applyRangeFromDevice(link, min, max, true);
}

// ---- Unlinked state, clearing, dropped links ----

void ZRControllerLinkPage::showUnlinked(bool rebuildEffectList)
{
    const ApplyingModel applying(this);
    // With both lists blocked, the effect handler's "No Link" branch does not run and sends
    // nothing. Its clearing of the parameter list, labels and knobs is therefore repeated here.
    const QSignalBlocker paramBlocker(m_pParamCombo);
    const QSignalBlocker effectBlocker(m_pEffectCombo);
    if (rebuildEffectList) {
        m_pEffectCombo->clear();
        m_pEffectCombo->addItem(QStringLiteral("No Link"));
    }
    // Needed when the effect list was kept; after a rebuild "No Link" is already current.
    m_pEffectCombo->setCurrentIndex(0);
    m_pParamCombo->clear();
    for (const KnobColumn& column : linkedColumns()) {
        column.label->clear();
        setKnobSilently(column.knob, 0);
        column.knob->setEnabled(false);
    }
}

void ZRControllerLinkPage::clearUI()
{
    if (m_pEffectCombo)
        showUnlinked(true);
}

void ZRControllerLinkPage::setNoLink(int effectType)
{
    if (!m_pEffectCombo)
        return;
    const int category = selectedCategory();
    // Only a link to the replaced block is affected, so with another category selected the page
    // stays as it is.
    if (category != effectType || category == ZR_CATEGORY_WAH)
        return;
    if (selectedKey() == QLatin1String(ZRVocab::kEnable)) {
        // The link to the block's switch holds for any model: only the list changes.
        const ApplyingModel applying(this);
        const QSignalBlocker paramBlocker(m_pParamCombo);
        const QSignalBlocker effectBlocker(m_pEffectCombo);
        fillParamCombo(category);
        return;
    }
    // The link has to leave the model as well as the page. The effect list keeps its entries and
    // only its selection returns to "No Link".
    manager()->setNoLinkInDeviceData(linkPath());
    showUnlinked(false);
}

void ZRControllerLinkPage::applyLinkFromDevice(const QString& link, int category)
{
    if (!m_pEffectCombo || !m_pParamCombo)
        return;
    if (link.isEmpty()) {
        showUnlinked(false);
        return;
    }
    int index = -1;
    for (int i = 0; i < m_pEffectCombo->count(); ++i) {
        const QVariant data = m_pEffectCombo->itemData(i);
        // The type check keeps "No Link" out of the search: its missing data would read as 0
        // through toInt and match a category of 0.
        if (data.type() == QVariant::Int && data.toInt() == category) {
            index = i;
            break;
        }
    }
    // A link to a place that holds no block (the device keeps such links) shows no block.
    if (index < 0) {
        showUnlinked(false);
        return;
    }
    const ApplyingModel applying(this);
    {
        // The effect list stays live so its handler refills the parameters; the
        // parameter list is blocked so its refill links nothing.
        const QSignalBlocker paramBlocker(m_pParamCombo);
        // The handler runs only if the index changes. For another parameter of the block already
        // shown, the list is not refilled and the search below uses its present entries.
        m_pEffectCombo->setCurrentIndex(index);
        const int param = m_pParamCombo->findData(ZRControllerText::addressOfLink(link), Qt::UserRole,
                                                  Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (param >= 0)
            m_pParamCombo->setCurrentIndex(param);
    }
    // The blocked parameter list did not run its handler, so the range is set here. It must come
    // before the values are shown, or a knob would clamp them to the previous parameter's limits.
    onUpdateMinMaxValues();
    // Linked from the unlinked state, the knobs showed nothing: they show the model's values now.
    showValuesInModel();
}
