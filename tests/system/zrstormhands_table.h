#pragma once
// Drawing the steps: the next step and the device's act drawn from the seed,
// and the act table, with the switches (ZR_STORM_KINDS) that say which of its
// kinds a run draws.
// Included at the end of zrstormhands.h, which declares every member.
#include "zrstormhands.h"

inline QString ZRStormHands::nextStep()
{
    if (pick(100) < 40)
        return deviceStep();
    const ActRow& row = drawRow();
    QString step = row.draw(*this);
    // Now and then a second act of the kind whose requests name a block, made while
    // the pump still holds the first one's: a value behind the user's own chain edit.
    if (row.window && kindOn(QStringLiteral("window")) && pick(4) == 0) {
        const ActRow& next = drawRow();
        if (next.window)
            step += QStringLiteral(" + ") + next.draw(*this);
    }
    if (row.held && pick(3) == 0)
        step += QStringLiteral(" | ") + deviceStep(true);
    // The stretch between the act and the wire: drawn often where an edit names a block or a preset.
    if (row.window && kindOn(QStringLiteral("window")) && pick(2) == 0)
        step += QStringLiteral(" ^ ") + deviceStep(true);
    return step;
}

inline QString ZRStormHands::deviceStep(bool during)
{
    const int n = chainLength();
    switch (pick(during ? 9 : 12)) {
    case 0:
    case 1:
        return pick(4) == 0 ? QStringLiteral("dev-select factory %1").arg(pick(ZR::kPresetSlotCount))
                            : QStringLiteral("dev-select user %1").arg(pick(userSlots()));
    case 2:
        return QStringLiteral("dev-add %1 %2").arg(pick(n + 1)).arg(m_componentIds.value(pick(m_componentIds.size())));
    case 3:
        return QStringLiteral("dev-delete %1").arg(pick(n));
    case 4:
        return QStringLiteral("dev-move %1 %2").arg(pick(n)).arg(pick(n));
    case 5: {
        // Another model of the block's own kind, as the device's model knob offers.
        const QStringList chain = ZRStormChecks::chainIds(emu().currentPreset());
        const int position = pick(n);
        const QString prefix = chain.value(position).section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
        QStringList kin;
        for (const QString& id : m_componentIds)
            if (id.startsWith(prefix))
                kin << id;
        if (!kin.isEmpty())
            return QStringLiteral("dev-model %1 %2").arg(position).arg(kin.value(pick(kin.size())));
        return QStringLiteral("dev-refuse");
    }
    case 6:
    case 7: {
        if (kindOn(QStringLiteral("devlinks")) && pick(3) == 0)
            return linkStep();
        const QStringList paths = valuePaths(emu().currentPreset());
        if (paths.isEmpty())
            return QStringLiteral("dev-refuse");
        // Now and then beyond any control's range.
        const int value = pick(6) == 0 ? 100 + pick(200) : pick(100);
        return QStringLiteral("dev-value %1 %2").arg(paths.value(pick(paths.size()))).arg(value);
    }
    case 8:
        return pick(2) ? QStringLiteral("dev-refuse") : QStringLiteral("dev-late");
    case 9:
        return QStringLiteral("dev-unplug %1").arg(pick(2) ? 300 + pick(3000) : 6000 + pick(3000));
    case 10:
        return QStringLiteral("dev-resubscribe");
    default:
        return QStringLiteral("dev-store %1").arg(pick(12));
    }
}

// The device links one of its controllers as its own knobs do: a footswitch to a
// block's on/off, a pedal or the LFO to one of a block's parameters, to a place past
// the end of its chain (a device may hold such a link, and links the block it adds
// there), or to nothing ("-"). The step holds the draw ("dev-link CONTROLLER block R",
// "... empty R"): the place and the parameter are taken from R on the chain of the
// moment the device acts, which an act before it in the same step may have changed.
inline QString ZRStormHands::linkStep()
{
    static const char* const controllers[] = { "ctrlA", "ctrlB", "ctrlC", "treadle", "lfo1", "altTreadle" };
    const QString controller = QLatin1String(controllers[pick(6)]);
    const int form = pick(8);
    if (form == 0)
        return QStringLiteral("dev-link %1 -").arg(controller);
    return QStringLiteral("dev-link %1 %2 %3").arg(controller, QLatin1String(form == 1 ? "empty" : "block")).arg(pick(1 << 16));
}

// The link text a "dev-link" step sets on the device's chain of this moment ("" for none).
inline QString ZRStormHands::deviceLinkText(const QStringList& w)
{
    const QString form = w.value(2);
    if (form == QLatin1String("-"))
        return QString();
    if (form != QLatin1String("block") && form != QLatin1String("empty")) {
        // A place and a tail as the step names them (the replays' rows).
        QString tail = w.value(3);
        tail.replace(QStringLiteral("%20"), QStringLiteral(" "));
        return QStringLiteral("../../fxc/%1/%2").arg(w.value(2).toInt()).arg(tail);
    }
    const quint32 r = w.value(3).toUInt();
    const Json::Value buffer = emu().currentPreset();
    const int n = ZRStormChecks::chainIds(buffer).size();
    const bool empty = form == QLatin1String("empty") || n == 0;
    const int at = empty ? n + int(r % quint32(qMax(1, ZR::kChainBlockCount - n))) : int(r % quint32(n));
    if (w.value(1).startsWith(QLatin1String("ctrl")))
        return QStringLiteral("../../fxc/%1/ENABLE").arg(at);
    // A parameter of the block at that place; past the end, one some block of the chain has.
    static const QRegularExpression parameter(QStringLiteral("^preset/fxc/([0-9]+)/fx/([^/]+)$"));
    QStringList keys;
    for (const QString& path : valuePaths(buffer)) {
        const QRegularExpressionMatch match = parameter.match(path);
        if (match.hasMatch() && (empty || match.captured(1).toInt() == at) && !keys.contains(match.captured(2)))
            keys << match.captured(2);
    }
    if (keys.isEmpty())
        return empty ? QStringLiteral("../../fxc/%1/fx/LEVEL").arg(at) : QString();
    QString key = keys.value(int((r >> 4) % quint32(keys.size())));
    key.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return QStringLiteral("../../fxc/%1/fx/%2").arg(at).arg(key);
}

// Integer parameters of the buffer's blocks, with their device paths (spaces as "%20").
inline QStringList ZRStormHands::valuePaths(const Json::Value& preset)
{
    QStringList out = ZRTest::parameterAddresses(preset);
    for (QString& path : out)
        path.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return out;
}

inline const QVector<ZRStormHands::ActRow>& ZRStormHands::actTable()
{
    using H = ZRStormHands;
    using W = const QStringList&;
    auto arg = [](W w, int i) { return w.value(i).toInt(); };
    // Switch "firmware": a firmware write among them, a fourth draw the fixed seeds never make.
    const auto transfer = [](H& h) {
        const int which = h.pick(kindOn(QStringLiteral("firmware")) ? 4 : 3);
        return which == 0 ? QStringLiteral("backup")
            : which == 1  ? QStringLiteral("restore")
            : which == 2  ? QStringLiteral("import %1").arg(h.pick(h.m_importFiles.size()))
                          : QStringLiteral("firmware");
    };
    // The act made while a transfer runs: another transfer, or an act of a kind the
    // device may act in the middle of (a transfer again for the rows of transfers).
    // A close (`closes`: a backup, restore or firmware write runs) asks about the transfer:
    // stop it, or wait. A close during the names sync (`unasked`) stops the sync without
    // asking; its question about unsaved edits is answered, when it comes.
    const auto whileRunning = [transfer](H& h, bool closes, bool unasked = false) {
        // A run that draws the firmware write or the names sync draws a close inside a
        // transfer far more often than the table's weights would (the fixed seeds, never).
        if (((closes && kindOn(QStringLiteral("firmware"))) || unasked) && h.pick(3) == 0) {
            static const char* const answers[] = { "stop", "wait", "quick", "no", "cancel", "escape" };
            return QStringLiteral("close %1").arg(QLatin1String(unasked ? answers[2 + h.pick(4)] : answers[h.pick(2)]));
        }
        if (h.pick(3) == 0)
            return transfer(h);
        const auto nests = [](const ActRow* row) {
            return row->kinds.contains(QStringLiteral("inside")) || row->kinds.contains(QStringLiteral("names"));
        };
        const auto isClose = [closes, unasked](const ActRow* row) {
            return (closes || unasked) && row->kinds.contains(QStringLiteral("close"));
        };
        const ActRow* row = &h.drawRow();
        for (int i = 0; i < 8 && (nests(row) || !(row->held || isClose(row))); ++i)
            row = &h.drawRow();
        if (nests(row))
            return transfer(h);
        if (isClose(row) && unasked) {
            static const char* const answers[] = { "quick", "no", "cancel", "escape" };
            return QStringLiteral("close %1").arg(QLatin1String(answers[h.pick(4)]));
        }
        if (isClose(row))
            return QStringLiteral("close %1").arg(h.pick(2) ? QStringLiteral("stop") : QStringLiteral("wait"));
        return row->draw(h);
    };
    static const QVector<ActRow> rows {
        // The rows CI's seeds draw, in the order and weights their scripts were made with.
        { { "knob" }, 2, true, true, "",
          [](H& h) {
              return QStringLiteral("knob %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(4))
                  .arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60));
          },
          [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "onoff" }, 1, true, true, "", [](H& h) { return QStringLiteral("onoff %1").arg(h.pick(h.faceCount())); },
          [arg](H& h, W w) { h.onOff(arg(w, 1)); } },
        { { "switch" }, 1, true, true, "",
          [](H& h) { const int faces = h.faceCount(); return QStringLiteral("switch %1 %2").arg(h.pick(faces)).arg(h.pick(3)); },
          [arg](H& h, W w) { h.flipSwitch(arg(w, 1), arg(w, 2)); } },
        { { "slider" }, 1, true, true, "",
          [](H& h) {
              return QStringLiteral("slider %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(3))
                  .arg(h.pick(2) ? 15 + h.pick(40) : -15 - h.pick(40));
          },
          [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "zoom" }, 1, true, true, "",
          [](H& h) {
              const int faces = h.faceCount();
              return QStringLiteral("zoom %1 %2 %3").arg(h.pick(faces)).arg(h.pick(4)).arg(h.pick(2) ? 30 : -30);
          },
          [arg](H& h, W w) { h.zoom(arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "reorder" }, 1, true, true, "",
          [](H& h) {
              // Another place than its own (the empty slot's, last, among them): a drop
              // where it stands asks nothing.
              const int faces = h.faceCount();
              const int from = h.pick(faces);
              return QStringLiteral("reorder %1 %2").arg(from).arg((from + 1 + h.pick(faces)) % (faces + 1));
          },
          [arg](H& h, W w) { h.reorder(arg(w, 1), arg(w, 2)); } },
        { { "choose", "chooser-delete" }, 1, true, true, "",
          [](H& h) {
              const int faces = h.faceCount();
              return h.pick(4) ? QStringLiteral("choose %1 %2").arg(h.pick(faces + 1)).arg(h.pick(8))
                               : QStringLiteral("chooser-delete %1").arg(h.pick(faces));
          },
          [arg](H& h, W w) { h.choose(arg(w, 1), w[0] == QLatin1String("chooser-delete") ? -1 : arg(w, 2)); } },
        { { "row" }, 2, true, true, "",
          [](H& h) {
              static const char* const answers[] = { "quick", "no", "cancel" };
              return h.pick(4) == 0 ? QStringLiteral("row factory %1 %2").arg(h.pick(12)).arg(QLatin1String(answers[h.pick(3)]))
                                    : QStringLiteral("row user %1 %2").arg(h.pick(userSlots())).arg(QLatin1String(answers[h.pick(3)]));
          },
          [arg](H& h, W w) { h.row(w.value(1) == QLatin1String("user"), arg(w, 2), w.value(3)); } },
        { { "quick-store" }, 1, false, false, "", [](H&) { return QStringLiteral("quick-store"); },
          [](H& h, W w) { h.quickStore(w.join(QLatin1Char(' '))); } },
        { { "rename" }, 1, true, false, "",
          [](H& h) {
              return QStringLiteral("rename Storm%1 %2").arg(h.pick(100))
                  .arg(h.pick(3) ? QStringLiteral("return") : QStringLiteral("row:%1").arg(h.pick(12)));
          },
          [](H& h, W w) { h.rename(w.value(1), w.value(2)); } },
        { { "store-new" }, 1, true, false, "",
          [](H& h) { return QStringLiteral("store-new %1 New%2").arg(h.pick(12)).arg(h.pick(100)); },
          [arg](H& h, W w) { h.storeNew(arg(w, 1), w.value(2)); } },
        { { "copy" }, 1, false, false, "", [](H&) { return QStringLiteral("copy"); }, [](H& h, W) { h.copy(); } },
        { { "paste" }, 1, true, false, "",
          [](H& h) { return h.pick(4) ? QStringLiteral("paste paste") : QStringLiteral("paste cancel"); },
          [](H& h, W w) { h.paste(w.value(1) == QLatin1String("paste")); } },
        { { "import" }, 1, false, false, "",
          [](H& h) { return QStringLiteral("import %1").arg(h.pick(h.m_importFiles.size())); },
          [arg](H& h, W w) { h.import(h.m_importFiles.value(arg(w, 1))); } },
        { { "backup", "restore" }, 1, false, false, "",
          [](H& h) { return h.pick(3) == 0 ? QStringLiteral("restore") : QStringLiteral("backup"); },
          [](H& h, W w) {
              if (w[0] == QLatin1String("backup"))
                  h.backup();
              else
                  h.restore(w.value(1));
          } },
        { { "knob" }, 2, true, true, "",
          [](H& h) {
              return QStringLiteral("knob %1 %2 %3").arg(h.pick(h.faceCount())).arg(h.pick(4)).arg(h.pick(2) ? 25 : -25);
          },
          [arg](H& h, W w) { h.turn(w[0], arg(w, 1), arg(w, 2), arg(w, 3)); } },

        // The rows the fixed seeds do not draw yet (ZR_STORM_KINDS names their switches).
        { { "ctrl-knob" }, 2, true, true, "controllers",
          [](H& h) {
              return QStringLiteral("ctrl-knob %1 %2 %3").arg(h.pick(3)).arg(h.pick(6)).arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60));
          },
          [arg](H& h, W w) { h.controllerKnob(arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "ctrl-link" }, 2, true, true, "controllers",
          [](H& h) { return QStringLiteral("ctrl-link %1 %2 %3").arg(h.pick(2)).arg(h.pick(6)).arg(h.pick(8)); },
          [arg](H& h, W w) { h.controllerLink(arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "footswitch" }, 1, true, true, "controllers",
          [](H& h) { return QStringLiteral("footswitch %1").arg(h.pick(3)); },
          [arg](H& h, W w) { h.footswitch(arg(w, 1)); } },
        { { "amp-onoff" }, 1, true, true, "amp", [](H&) { return QStringLiteral("amp-onoff"); },
          [](H& h, W) { h.ampOnOff(); } },
        { { "wheel" }, 2, false, true, "wheel",
          [](H& h) {
              return QStringLiteral("wheel %1 %2 %3").arg(h.pick(h.faceCount() + 1) - 1).arg(h.pick(4)).arg(h.pick(2) ? 1 + h.pick(5) : -1 - h.pick(5));
          },
          [arg](H& h, W w) { h.wheel(arg(w, 1), arg(w, 2), arg(w, 3)); } },
        { { "keys" }, 1, false, true, "keys",
          [](H& h) { return QStringLiteral("keys %1 %2").arg(1 + h.pick(24)).arg(h.pick(2) ? 1 + h.pick(3) : -1 - h.pick(3)); },
          [arg](H& h, W w) { h.keys(arg(w, 1), arg(w, 2)); } },
        { { "export" }, 1, false, false, "export", [](H&) { return QStringLiteral("export"); },
          [](H& h, W) { h.exportPreset(); } },
        { { "amp-choose", "amp-delete" }, 1, true, true, "ampchoosers",
          [](H& h) { return h.pick(5) ? QStringLiteral("amp-choose %1").arg(h.pick(8)) : QStringLiteral("amp-delete"); },
          [arg](H& h, W w) { h.chooseAmp(false, w[0] == QLatin1String("amp-delete") ? -1 : arg(w, 1)); } },
        // Behind "amp" with the on/bypass: the face's knob of no size for the cabinet keeps the old one.
        { { "cab-choose" }, 1, true, true, "amp", [](H& h) { return QStringLiteral("cab-choose %1").arg(h.pick(8)); },
          [arg](H& h, W w) { h.chooseAmp(true, arg(w, 1)); } },
        { { "footswitch-drop" }, 1, true, true, "footlinks",
          [](H& h) { return QStringLiteral("footswitch-drop %1 %2").arg(h.pick(3)).arg(h.pick(qMax(1, h.faceCount()))); },
          [arg](H& h, W w) { h.footswitchDrop(arg(w, 1), arg(w, 2)); } },
        { { "footswitch-nolink" }, 1, true, true, "footlinks",
          [](H& h) { return QStringLiteral("footswitch-nolink %1").arg(h.pick(3)); },
          [arg](H& h, W w) { h.footswitchNoLink(arg(w, 1)); } },
        { { "usb" }, 1, true, false, "usb",
          [](H& h) {
              static const char* const ends[] = { "ok", "yes", "no", "escape" };
              return QStringLiteral("usb %1 %2 %3").arg(h.pick(2)).arg(h.pick(2) ? 20 + h.pick(60) : -20 - h.pick(60))
                  .arg(QLatin1String(ends[h.pick(4)]));
          },
          [arg](H& h, W w) { h.usbSlider(arg(w, 1), arg(w, 2), w.value(3)); } },
        { { "row-key" }, 1, true, true, "boxkeys",
          [](H& h) {
              return QStringLiteral("row-key user %1 %2").arg(h.pick(userSlots())).arg(h.pick(2) ? "return" : "escape");
          },
          [arg](H& h, W w) { h.row(w.value(1) == QLatin1String("user"), arg(w, 2), w.value(3)); } },
        { { "close" }, 1, false, false, "close",
          [](H& h) {
              // The cancelled closes keep the draws the fixed seeds' scripts were made with.
              const int answer = h.pick(4);
              if (answer == 3)
                  return h.pick(2) ? QStringLiteral("close no") : QStringLiteral("close quick");
              return answer == 2 ? QStringLiteral("close cancel") : QStringLiteral("close escape");
          },
          [](H& h, W w) { h.closeStep(w.value(1), w.value(2) == QLatin1String("report")); } },
        // A transfer, and while it runs another act (" ; "): another transfer, or any other kind.
        { { "inside" }, 1, false, false, "inside",
          [transfer, whileRunning](H& h) {
              const QString first = transfer(h);
              // An import asks nothing at the close.
              return QStringLiteral("inside %1 ; %2").arg(first, whileRunning(h, !first.startsWith(QLatin1String("import"))));
          },
          [](H& h, W w) { h.inside(w); } },
        // The device's SUBSCRIBE, and while the names sync it sets going runs, another act.
        { { "names" }, 1, false, false, "names",
          [whileRunning](H& h) { return QStringLiteral("names ; %1").arg(whileRunning(h, false, true)); },
          [](H& h, W w) { h.inside(w); } },
        // A firmware image written from a file through the Settings dialog; the device restarts
        // after it. Half its steps make another act while it runs (a step of the "inside" kind).
        { { "firmware" }, 1, false, false, "firmware",
          [whileRunning](H& h) {
              return h.pick(2) ? QStringLiteral("firmware")
                               : QStringLiteral("inside firmware ; %1").arg(whileRunning(h, true));
          },
          [](H& h, W) { h.firmware(); } },
    };
    return rows;
}

// ZR_STORM_KINDS: unset, the rows CI's seeds draw; "all", every row and the pump's
// window; else a comma list of switches ("window", and the switches of the rows).
inline bool ZRStormHands::kindOn(const QString& kindSwitch)
{
    // The switches on by default: those whose faults are mended on the branch. A
    // switch joins this list with the mend of the last fault it finds.
    static const QStringList landed { QStringLiteral("export"),      QStringLiteral("slots"),
                                      QStringLiteral("subscribe"),   QStringLiteral("policies"),
                                      QStringLiteral("usb"),         QStringLiteral("boxkeys"),
                                      QStringLiteral("close"),       QStringLiteral("inside"),
                                      QStringLiteral("ampchoosers"), QStringLiteral("window"),
                                      QStringLiteral("intent"),      QStringLiteral("controllers"),
                                      QStringLiteral("amp"),         QStringLiteral("wheel"),
                                      QStringLiteral("keys"),        QStringLiteral("footlinks") };
    if (kindSwitch.isEmpty() || landed.contains(kindSwitch))
        return true;
    // On in every run but CI's fixed seeds, whose scripts (and time) a new row would
    // change: there the replays carry its faults.
    static const QStringList byHand { QStringLiteral("names"), QStringLiteral("devlinks"), QStringLiteral("firmware") };
    if (byHand.contains(kindSwitch)
        && (qEnvironmentVariableIsSet("ZR_STORM_SEED") || qEnvironmentVariableIsSet("ZR_STORM_SECONDS")))
        return true;
    const QStringList on = qEnvironmentVariable("ZR_STORM_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return on.contains(QStringLiteral("all")) || on.contains(kindSwitch);
}

// A replay of a fault whose mend has not landed begins "needs SWITCH...": the
// switches it needs that are off, or nothing when it can run.
inline QString ZRStormHands::switchesMissing(const QStringList& steps)
{
    QStringList missing;
    for (const QString& step : steps)
        if (step.startsWith(QLatin1String("needs ")))
            for (const QString& kindSwitch : step.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1))
                if (!kindOn(kindSwitch))
                    missing << kindSwitch;
    return missing.join(QLatin1Char(','));
}

// Every kind of the table, in its order, once.
inline QStringList ZRStormHands::tableKinds()
{
    QStringList out;
    for (const ActRow& row : actTable())
        for (const QString& kind : row.kinds)
            if (!out.contains(kind))
                out << kind;
    return out;
}

inline QStringList ZRStormHands::kindsOff()
{
    QStringList out;
    for (const ActRow& row : actTable())
        if (!kindOn(QLatin1String(row.kindSwitch)))
            out << row.kinds;
    return out;
}

inline const ZRStormHands::ActRow& ZRStormHands::drawRow()
{
    int total = 0;
    for (const ActRow& row : actTable())
        total += kindOn(QLatin1String(row.kindSwitch)) ? row.weight : 0;
    int at = pick(total);
    for (const ActRow& row : actTable()) {
        if (!kindOn(QLatin1String(row.kindSwitch)))
            continue;
        if (at < row.weight)
            return row;
        at -= row.weight;
    }
    return actTable().first();
}

// The program reads its catalogue from its resource bundle, found from the
// binary's folder: a test binary run from elsewhere gets none, and every model
// the device names is then unknown to it. That run judges nothing.
inline bool ZRStormHands::catalogueKnowsTheDevice() const
{
    for (const QString& id : m_componentIds) {
        stAmpPedalData record;
        bool amplifier = false;
        if (!ZRDataManager::getInstance()->getPedalDataWithAddress(ZRVocab::modelKeyOf(id), record, amplifier)) {
            qWarning("the program's catalogue does not know %s", qPrintable(id));
            return false;
        }
    }
    return !m_componentIds.isEmpty();
}
