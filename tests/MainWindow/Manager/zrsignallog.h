#pragma once
// Test support for the manager: a log of every signal an object emits, in order,
// and small preset fixtures. Include "moc_zrsignallog.cpp" in one test source.
#include "zrdatamanager.h"
#include "zrjson.h"
#include "zrtestenv.h"

#include <QMetaMethod>
#include <QObject>
#include <QStringList>
#include <QtTest>

class ZRSignalLog : public QObject
{
    Q_OBJECT
public:
    explicit ZRSignalLog(QObject* source)
    {
        const QMetaObject* meta = source->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(source, meta->method(i), this, slot);
    }
    // Signal signatures in emission order ("refreshUI(ZRDeviceData*,int)").
    QStringList signatures;
    // Names only ("refreshUI").
    QStringList names() const
    {
        QStringList out;
        for (const QString& s : signatures)
            out << s.left(s.indexOf(QLatin1Char('(')));
        return out;
    }
    void clear() { signatures.clear(); }

public slots:
    void record()
    {
        signatures << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).methodSignature());
    }
};

namespace ZRManagerFixture {

inline void loadCatalogue()
{
    static bool loaded = false;
    if (loaded)
        return;
    QVERIFY(ZRTest::registerBuiltResources());
    ZRDataManager::getInstance()->readPedalInfoFromXML();
    loaded = true;
}

inline Json::Value parse(const QString& text)
{
    Json::Value value;
    if (!ZRJson::parseComplete(text.toStdString(), value))
        qFatal("fixture does not parse: %s", qPrintable(text));
    return value;
}

// Wah at 0, distortion at 1 (footswitch A), EQ at 2, amplifier at 3 (cabinet 2);
// the expression pedal on the wah's PEDAL, the LFO on the EQ's LOW LEVL, the wah
// role of the pedal with MIN 5 and MAX 95.
inline QString chainPresetText(const QString& name = QStringLiteral("Lead"))
{
    return QStringLiteral(R"({
  "FACTMODIFY": 1, "PRS LEVL": 60, "name": "%1",
  "ctrls": {
    "ctrlA": {"LNK": "../../fxc/1/ENABLE"},
    "ctrlB": {"LNK": ""},
    "treadle": {"LNK": "../../fxc/0/fx/PEDAL", "MIN": 3, "MAX": 97},
    "altTreadle": {"LNK": "../../fxc/0/fx/PEDAL", "MIN": 5, "MAX": 95},
    "lfo1": {"LNK": "../../fxc/2/LOW LEVL", "MIN": 0, "MAX": 24, "SPEED": 7, "WAVEFORM": 1}
  },
  "fxc": {
    "0": {"ENABLE": 1, "fx": {"name": "wah.CLASSWAH", "PEDAL": 40, "WAH LEVL": 6, "MIN": 5, "MAX": 95}},
    "1": {"ENABLE": 1, "fx": {"name": "dist.AMPDRIVR", "GAIN": 55, "TONE": 50, "LEVEL": 60}},
    "2": {"name": "eq.EQ", "ENABLE": 1, "LOW LEVL": 12, "LOW BW": 1},
    "3": {"ENABLE": 1, "fx": {"name": "amp.CLEAN 65", "GAIN": 45, "CABINET": 2}}
  }
})")
        .arg(name);
}

} // namespace ZRManagerFixture
