#pragma once
// The user's acts on the controls: the controller pages, the footswitches, the
// amplifier's on/off, the wheel, the keys, export, the USB settings' sliders, the
// on/off and the switches, Quick Store and Copy, the zoomed pedal, a face
// reordered or dragged, and the choosers.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

// The controller page `page` (0 expression, 1 LFO, 2 wah) brought up by a click on its tab.
inline QWidget* ZRStormHands::controllerPage(int page)
{
    ZRStompBoxAndExpressionWidget* panel = controllers();
    if (!panel)
        return nullptr;
    QWidget* pages[] = { panel->m_pExpressionWidget, panel->m_pLFOWidget, panel->m_pWahSettingsWidget };
    QWidget* target = pages[qBound(0, page, 2)];
    for (QTabWidget* tabs : panel->findChildren<QTabWidget*>()) {
        const int index = tabs->indexOf(target);
        if (index < 0)
            continue;
        if (tabs->currentIndex() != index && tabs->isVisible())
            clickOn(tabs->tabBar(), Qt::LeftButton, tabs->tabBar()->tabRect(index).center());
        return target->isVisible() ? target : nullptr;
    }
    return nullptr;
}

// The block of the first chain component of `category`, by identity (the wah page's, a link's target).
inline int ZRStormHands::blockOfCategory(int category)
{
    if (!m || !m->m_pDeviceData)
        return -1;
    for (const ZRComponent* c : qAsConst(m->m_pDeviceData->components))
        if (c && c->data && c->data->category == category)
            return blockAt(c->data->position);
    return -1;
}

inline void ZRStormHands::controllerKnob(int page, int which, int dy)
{
    QWidget* shown = controllerPage(page);
    if (!shown)
        return;
    const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(shown);
    if (knobs.isEmpty())
        return;
    if (page == 2)
        m_touch.block = blockOfCategory(ZR_CATEGORY_WAH);
    dragControl(knobs.value(which % knobs.size()), QPoint(0, -dy));
}

// A pick in a combo box as a hand makes it: a click opens its list, a click on the entry.
inline void ZRStormHands::pickInCombo(QComboBox* combo, int entry)
{
    if (!combo || !combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
        return;
    clickOn(combo);
    const QPointer<QComboBox> shown(combo);
    const QPointer<QAbstractItemView> view(combo->view());
    // The program may fill the list afresh, or empty it, while it opens.
    if (!QTest::qWaitFor([view] { return !view || view->isVisible(); }, kPopupMs) || !shown || !view
        || combo->count() == 0)
        return;
    const QModelIndex index = view->model()->index(entry % combo->count(), combo->modelColumn(), view->rootIndex());
    view->scrollTo(index);
    clickOn(view->viewport(), Qt::LeftButton, view->visualRect(index).center());
    if (view && view->isVisible())
        escape(view->window());
}

inline void ZRStormHands::controllerLink(int page, int effect, int param)
{
    auto* shown = qobject_cast<ZRControllerLinkPage*>(controllerPage(page));
    if (!shown)
        return;
    // Each pick links the first block of the category picked as the chain stands at
    // that pick (none: "No Link"): the effect's links its first parameter, and the
    // parameter's, after the device's act, is a gesture of its own on the block whose
    // parameters the list then offers.
    const auto touchCategory = [this, shown] {
        m_touch.block = blockOfCategory(shown->selectedCategory());
        m_touch.links = true;
        m_touchDone = m_touch.block >= 0;
    };
    pickInCombo(shown->m_pEffectCombo, effect);
    touchCategory();
    midGesture();
    m_touch.done = m_touchDone && !s_blocked;
    m_stepTouches << m_touch;
    beginTouch(QStringLiteral("ctrl-link"));
    touchCategory();
    pickInCombo(shown->m_pParamCombo, param);
}

inline FootSwitchWidget* ZRStormHands::footswitchTile(int which)
{
    ZRStompBoxAndExpressionWidget* panel = controllers();
    FootSwitchLayout* layout = panel ? panel->m_pFootSwitchLayout : nullptr;
    if (!layout)
        return nullptr;
    FootSwitchWidget* tiles[] = { layout->m_pFootSwitchA, layout->m_pFootSwitchB, layout->m_pFootSwitchC };
    FootSwitchWidget* tile = tiles[qBound(0, which, 2)];
    return tile && tile->isVisible() ? tile : nullptr;
}

inline void ZRStormHands::footswitch(int which)
{
    FootSwitchWidget* tile = footswitchTile(which);
    if (tile && tile->button() && tile->button()->isVisible() && tile->button()->isEnabled())
        holdAndRelease(tile->button());
}

// Face `index` of the board dragged onto footswitch tile `which`: the switch is linked to that block.
inline void ZRStormHands::footswitchDrop(int which, int index)
{
    FootSwitchWidget* tile = footswitchTile(which);
    if (!tile || index >= board()->count())
        return;
    touchFace(index);
    m_touch.links = true;
    dragFace(index, tile, tile->rect().center());
}

// "No Link" from the tile's menu (a right click on a linked tile). The menu runs
// its own loop: its entry is clicked from a timer, the device's act just before.
inline void ZRStormHands::footswitchNoLink(int which)
{
    FootSwitchWidget* tile = footswitchTile(which);
    if (!tile)
        return;
    bool picked = false;
    QTimer picker;
    connect(&picker, &QTimer::timeout, this, [this, &picker, &picked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        picker.stop();
        m_openedDialog = true;
        QPointer<QMenu> guard(menu);
        midGesture();
        if (!guard || !guard->isVisible())
            return;
        for (QAction* action : guard->actions())
            if (action->text() == QLatin1String("No Link")) {
                picked = true;
                clickOn(guard, Qt::LeftButton, guard->actionGeometry(action).center());
                return;
            }
        escape(guard);
    });
    picker.start(20);
    clickLater(tile, Qt::RightButton);
    // An unlinked tile opens no menu.
    QElapsedTimer since;
    since.start();
    (void)QTest::qWaitFor([&] { return picked || (since.elapsed() > 600 && !QApplication::activePopupWidget()); },
                          kPopupMs);
    picker.stop();
    if (QWidget* left = QApplication::activePopupWidget())
        escape(left);
}

inline void ZRStormHands::ampOnOff()
{
    QPushButton* button = AmpCabinetLayout::getInstance()->m_pOnBypassButton;
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    touchFace(-1);
    m_touchDone = holdAndRelease(button);
}

// Wheel notches over a knob of face `index` (-1: the amplifier), sent to its window as the window system sends them.
inline void ZRStormHands::wheel(int index, int which, int notches)
{
    QWidget* f = face(index);
    const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(f);
    if (knobs.isEmpty())
        return;
    touchFace(index);
    QWidget* knob = knobs.value(which % knobs.size());
    QWidget* top = knob->window();
    const QPointF at = knob->mapTo(top, knob->rect().center());
    if (blockedByModal(knob))
        return;
    s_made = true;
    for (int i = 0; i < qAbs(notches); ++i) {
        QWheelEvent event(at, top->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(top->windowHandle(), &event);
    }
}

// A click on the board's empty space, Tab `tabs` times, then Up or Down `arrows` times on what has the focus.
inline void ZRStormHands::keys(int tabs, int arrows)
{
    PedalsListWidget* list = board();
    if (!list->isVisible())
        return;
    clickOn(list->viewport(), Qt::LeftButton, list->viewport()->rect().bottomRight() - QPoint(4, 4));
    if (s_blocked)
        return;
    QWindow* window = m_window->windowHandle();
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    QWidget* focus = m_window->focusWidget();
    if (qEnvironmentVariableIsSet("ZR_STORM_WIRE"))
        qInfo("  the focus after %d tabs: %s %s (%dx%d)", tabs,
              focus ? focus->metaObject()->className() : "nothing", focus ? qPrintable(focus->objectName()) : "",
              focus ? focus->width() : 0, focus ? focus->height() : 0);
    // A control that has the focus must be one on show.
    m_hiddenFocus.clear();
    if (focus && (!focus->isVisible() || focus->width() < 2 || focus->height() < 2 || focus->visibleRegion().isEmpty()))
        m_hiddenFocus = QStringLiteral("a %1 of %2x%3 not on show").arg(QLatin1String(focus->metaObject()->className()))
                            .arg(focus->width()).arg(focus->height());
    if (auto* knob = qobject_cast<ZRFilmStripKnob*>(focus); knob && knob->m_pParamData) {
        static const QRegularExpression block(QStringLiteral("^preset/fxc/([0-9]+)/"));
        const QRegularExpressionMatch match = block.match(knob->m_pParamData->fullAddress);
        if (match.hasMatch())
            m_touch.block = blockAt(match.captured(1).toInt());
    }
    for (int i = 0; i < qAbs(arrows); ++i)
        QTest::keyClick(window, arrows > 0 ? Qt::Key_Up : Qt::Key_Down);
}

inline void ZRStormHands::exportPreset()
{
    QPushButton* button = ZRTitleWidget::getInstance()->m_pSaveToFileButton;
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    const QString path = m_device.homePath() + QStringLiteral("/storm/export.zr240p");
    QFile::remove(path);
    const Json::Value buffer = emu().currentPreset();
    chooseFile(path);
    clickLater(button);
    awaitAnswers(8000);
    // The file holds what the device holds: no member the device's preset lacks.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    for (const char* member : { "PRS LEVL", "FACTMODIFY" })
        if (!buffer.isMember(member) && text.contains(QByteArray("\"") + member + "\""))
            fail(QStringLiteral("the export wrote \"%1\", which the device's preset does not hold").arg(QLatin1String(member)));
}

// The settings dialog opened from the toolbar, USB slider `which` (0 record
// level, 1 playback mix) dragged by `dx`, the dialog ended by `end`: "ok", "yes"
// or "no" (Cancel, then the question whether to keep the changes), "escape". The
// device must then hold the slider's value, or (no, escape) the one it reported.
inline void ZRStormHands::usbSlider(int which, int dx, const QString& end)
{
    QWidget* settings = nullptr;
    for (QToolButton* button : m_window->findChildren<QToolButton*>())
        if (button->toolTip() == QLatin1String("Settings"))
            settings = button;
    if (!settings || !settings->isVisible() || !settings->isEnabled())
        return;
    clickOn(settings);
    QPointer<ZRSettingsDialog> dialog(waitTopLevel<ZRSettingsDialog>(kPopupMs));
    if (!dialog)
        return;
    m_openedDialog = true;
    // A message the device's answer to an earlier act puts over the dialog is read
    // and closed first (the answerer's tick): the dialog takes no hand until then.
    const auto onTop = [&dialog] {
        (void)QTest::qWaitFor([&dialog] { return !dialog || QApplication::activeModalWidget() == dialog; },
                              kSettleMs);
        return dialog && dialog->isVisible();
    };
    // The dialog asks the device for its values as it opens: a hand waits to see them.
    (void)QTest::qWaitFor([&dialog] { return !dialog || dialog->m_bDeviceUsbKnown; }, kPopupMs);
    if (!onTop())
        return;
    if (!dialog->m_bDeviceUsbKnown)
        return escape(dialog);
    const QString path = QLatin1String(which ? ZRVocab::kUsbPlayback : ZRVocab::kUsbRecord);
    const int reported = which ? dialog->m_iDevicePlaybackMix : dialog->m_iDeviceRecordLevel;
    QSlider* slider = which ? dialog->m_pMixSlider : dialog->m_pRecordSlider;
    dragControl(slider, QPoint(dx, 0));
    if (!onTop())
        return;
    const int shown = slider->value();
    if (end == QLatin1String("escape")) {
        escape(dialog);
    } else if (end == QLatin1String("ok")) {
        clickOn(dialog->m_pOkButton);
    } else {
        expectButton(end == QLatin1String("yes") ? QStringLiteral("Yes") : QStringLiteral("No"));
        clickLater(dialog->m_pCancelButton);
        awaitAnswers(8000);
    }
    const bool kept = end == QLatin1String("ok") || end == QLatin1String("yes");
    m_usbExpected = { path, kept || shown == reported ? shown : reported };
}

inline void ZRStormHands::onOff(int index)
{
    auto* f = qobject_cast<PedalWidget*>(face(index));
    if (f && f->m_pOnOffSwitch && f->m_pOnOffSwitch->isVisible()) {
        touchFace(index);
        m_touchDone = holdAndRelease(f->m_pOnOffSwitch);
    }
}

inline void ZRStormHands::flipSwitch(int index, int which)
{
    // Few pedals have switches: the first face from the named one on that has any.
    QList<QWidget*> switches;
    for (int i = 0; i < board()->count() && switches.isEmpty(); ++i)
        switches = widgetsOf<ZRSwitch>(face((index + i) % board()->count()));
    if (!switches.isEmpty())
        holdAndRelease(switches.value(which % switches.size()));
}

inline void ZRStormHands::quickStore(const QString& step)
{
    QPushButton* button = ZRTitleWidget::getInstance()->m_pQuickStoreButton;
    if (button->isVisible() && button->isEnabled()) {
        intendQuickStore(step);
        clickOn(button);
    }
}

inline void ZRStormHands::copy()
{
    QPushButton* button = tones()->m_pUserPresetsWidget->m_pCopyButton;
    if (button->isVisible() && button->isEnabled())
        copyShown(button);
}

template <typename T>
inline QList<QWidget*> ZRStormHands::widgetsOf(QWidget* parent)
{
    QList<QWidget*> out;
    for (T* t : visibleIn<T>(parent))
        out << t;
    return out;
}

// The current preset's name as the title shows it ("3. Name*" -> "Name").
inline QString ZRStormHands::titleName()
{
    const QString clean = ZRTitleWidget::cleanTitle(ZRTitleWidget::getInstance()->m_pTitleLabel->text());
    const int dot = clean.indexOf(QStringLiteral(". "));
    return dot < 0 ? clean : clean.mid(dot + 2);
}

// Clicks Copy and reads what the program took. The program refuses with a box
// ("still being read") and keeps its earlier copy, or takes the preset on show,
// which must carry the name the title shows. A new copy may sit where the old one
// was freed, with the same text: only the program's own answer tells a taken Copy.
// The button's own handler runs between its release and this hand's clicked
// (connected after the program's): a box told then is the Copy's refusal.
inline void ZRStormHands::copyShown(QPushButton* copy)
{
    const QString shown = titleName();
    const bool unsettled = !emu().outputAcknowledged() || TBQCommunicator::GetInstance()->NewsPending();
    const bool ownEditsOut = m->editsWaiting();
    bool inHandler = false;
    bool clicked = false;
    bool refused = false;
    const QMetaObject::Connection onRelease
        = connect(copy, &QPushButton::released, [&inHandler] { inHandler = true; });
    const QMetaObject::Connection onClick = connect(copy, &QPushButton::clicked, [&] {
        clicked = inHandler;
        inHandler = false;
    });
    const QMetaObject::Connection onBox = connect(m, &ZRCommunicationManager::showMessageBox, [&] {
        if (inHandler)
            refused = true;
    });
    clickOn(copy);
    disconnect(onRelease);
    disconnect(onClick);
    disconnect(onBox);
    const ZRDeviceData* copied = ZRManagerProbe::of(m).m_pCopiedDeviceData;
    if (!clicked || refused || !copied)
        return;
    m_copyTaken = true;
    ++m_copies;
    m_copyName = copied->presetName;
    // The device's act still on its way when the copy was taken: the program
    // copied the preset as it knew it, before that act.
    m_copyContents = { emu().currentPreset() };
    if (unsettled)
        m_copyContents << m_contentBeforeDeviceAct;
    m_copyAwaitsOwnEdits = ownEditsOut;
    if (ZRShownName::of(m_copyName) != shown)
        fail(QStringLiteral("Copy took \"%1\" while the title showed \"%2\"").arg(m_copyName, shown));
}

// The program's current user slot, or -1.
inline int ZRStormHands::programUserSlot() const
{
    bool ok = false;
    const int slot = m->m_strPresetIndex.toInt(&ok);
    return ok && m->m_bIsUserPreset ? slot : -1;
}

inline void ZRStormHands::intendQuickStore(const QString& step)
{
    Intent intent;
    // A click behind a modal dialog may reach nothing, and a preset the program
    // does not hold as edited has nothing to store: then the store may write,
    // but need not end in a write or a box.
    intent.mustEnd = !QApplication::activeModalWidget() && m->m_pDeviceData && m->m_pDeviceData->isDirty;
    intent.kind = Intent::QuickStore;
    intent.slot = programUserSlot();
    intent.step = step;
    if (intent.slot >= 0)
        addIntent(intent);
}

// Escape on a pop-up, which may close and go at the press.
inline void ZRStormHands::escape(QWidget* popup)
{
    QPointer<QWidget> guard(popup);
    if (!guard || !guard->isVisible())
        return;
    QPointer<QWindow> window(guard->windowHandle());
    QTest::keyPress(window, Qt::Key_Escape);
    if (window)
        QTest::keyRelease(window, Qt::Key_Escape);
    (void)QTest::qWaitFor([guard] { return !guard || !guard->isVisible(); }, 2000);
}

inline void ZRStormHands::zoom(int index, int knob, int dy)
{
    QWidget* f = face(index);
    if (!f || !qobject_cast<PedalWidget*>(f))
        return;
    touchFace(index);
    QWidget* top = f->window();
    s_made = true;
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, f->mapTo(top, freePointOf(f)));
    QPointer<ZRPedalZoomedWidget> zoomed(waitTopLevel<ZRPedalZoomedWidget>(kPopupMs));
    if (!zoomed) {
        midGesture();
        return;
    }
    m_openedDialog = true;
    const QList<QWidget*> knobs = widgetsOf<ZRFilmStripKnob>(zoomed);
    if (!knobs.isEmpty())
        dragControl(knobs.value(knob % knobs.size()), QPoint(0, -dy));
    else
        midGesture();
    if (zoomed)
        escape(zoomed);
}

inline void ZRStormHands::reorder(int from, int to)
{
    PedalsListWidget* list = board();
    if (from >= list->count())
        return;
    to = qMin(to, list->count() - 1);
    touchFace(from, true);
    const QPoint drop = list->visualItemRect(list->item(to)).center();
    dragFace(from, list->viewport(), drop);
}

// Face `from` of the board dragged and dropped on `target` at `drop`, the
// device's act in the drag's middle (off screen a drag's drop never comes by itself).
inline void ZRStormHands::dragFace(int from, QWidget* target, QPoint drop)
{
    PedalsListWidget* list = board();
    QWidget* picked = list->faceOf(list->item(from));
    const QPoint start = picked ? picked->mapTo(list->viewport(), freePointOf(picked))
                                : list->visualItemRect(list->item(from)).center();
    QPointer<QWidget> guard(target);
    ZRDragExec::setRunner([this, guard, drop](QDrag* drag) {
        midGesture();
        return guard ? ZRBoardEvents::dropOn(guard, drop, drag->mimeData()) : Qt::IgnoreAction;
    });
    QWidget* viewport = list->viewport();
    pressAt(viewport, start);
    moveTo(viewport, start + QPoint(QApplication::startDragDistance() + 6, 2));
    moveTo(viewport, start + QPoint(2 * QApplication::startDragDistance() + 8, 2));
    releaseAt(viewport, start + QPoint(2 * QApplication::startDragDistance() + 8, 2));
    ZRDragExec::setRunner({});
}

inline void ZRStormHands::choose(int index, int entry)
{
    QWidget* f = face(index);
    if (!f)
        return;
    touchFace(index);
    chooseOn(f, entry);
}

// The amplifier's chooser, opened from its face or from the cabinet's tile: what
// either picks or deletes is the amplifier block's.
inline void ZRStormHands::chooseAmp(bool cabinet, int entry)
{
    AmpCabinetLayout* panel = AmpCabinetLayout::getInstance();
    QWidget* f = cabinet ? static_cast<QWidget*>(panel->m_pCabinetWidget) : panel->m_pAmpWidget;
    if (!f || !f->isVisible())
        return;
    touchFace(-1);
    chooseOn(f, entry);
}

// A right click on `f` opens its chooser; `entry` is picked from its lists, or
// (negative) its Delete pressed; Escape closes it.
inline void ZRStormHands::chooseOn(QWidget* f, int entry)
{
    clickOn(f, Qt::RightButton, freePointOf(f));
    // The effects' chooser, or the amplifiers' or the cabinets'.
    QPointer<QWidget> chooser;
    (void)QTest::qWaitFor(
        [&chooser] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((qobject_cast<ZRPedalsWidget*>(w) || qobject_cast<ZRAmplifiersWidget*>(w)
                     || qobject_cast<ZRCabinetsWidget*>(w))
                    && w->isVisible())
                    chooser = w;
            return !chooser.isNull();
        },
        kPopupMs);
    if (!chooser) {
        midGesture();
        return;
    }
    m_openedDialog = true;
    midGesture();
    if (!chooser || !chooser->isVisible())
        return;
    if (entry < 0) {
        auto* pedals = qobject_cast<ZRPedalsWidget*>(chooser);
        auto* amplifiers = qobject_cast<ZRAmplifiersWidget*>(chooser);
        QPushButton* del = pedals ? pedals->holder()->deleteButton() : amplifiers ? amplifiers->deleteButton() : nullptr;
        if (del && del->isVisible() && del->isEnabled()) {
            clickOn(del);
            m_touchDone = true;
        }
    } else {
        QList<ZRListWidgetForThumbs*> lists;
        for (ZRListWidgetForThumbs* list : visibleIn<ZRListWidgetForThumbs>(chooser))
            if (list->count() > 0)
                lists << list;
        if (!lists.isEmpty()) {
            ZRListWidgetForThumbs* list = lists.value(entry % lists.size());
            QListWidgetItem* item = list->item(entry % list->count());
            list->scrollToItem(item);
            // The model the entry names, as the device names it.
            auto* named = dynamic_cast<ZRListWidgetItem*>(item);
            const int category = named && named->m_pPedalData ? named->m_pPedalData->category : -1;
            QString prefix = QLatin1String(ZRCategory::kAmplifierPrefix); // the amplifiers' is not the category's
            if (category == ZR_CATEGORY_AMPLIFIER || (category >= 0 && zrDevicePrefixForCategory(category, prefix))) {
                m_pickedModel = zrComponentId(prefix, named->m_pPedalData->modelKey);
                m_pickedCategory = named->m_pPedalData->category;
            }
            clickOn(list->viewport(), Qt::LeftButton, list->visualItemRect(item).center());
        }
    }
    if (chooser)
        escape(chooser);
}
