#pragma once
// The tests' short forms of the manager's edits as the views ask them: blocks named
// by the model's records at the moment of the call, bound to the edit buffer asked now.
#include "stamppedaldata.h"
#include "zrcommunicationmanager.h"
#include "zrdevicevocabulary.h"

namespace ZRTestEdits {

inline QSharedPointer<stAmpPedalData> at(ZRCommunicationManager* m, int position)
{
    return m->getAmpPedalDataAtIndex(position);
}

// A control's value for the parameter at `address` ("preset/fxc/N/fx/GAIN"): the
// block at N and the address's last part, as the views' relay names them.
inline void value(ZRCommunicationManager* m, int value, const QString& address)
{
    const QString chain = QLatin1String(ZRVocab::kChain) + QLatin1Char('/');
    const int position = address.startsWith(chain) ? address.mid(chain.size()).section(QLatin1Char('/'), 0, 0).toInt() : -1;
    m->onSliderValueChanged(value, at(m, position), address.section(QLatin1Char('/'), -1), m->askedGeneration());
}

inline void remove(ZRCommunicationManager* m, int position)
{
    m->onPedalDelete(at(m, position), m->askedGeneration());
}

// Moves the block at `from` to `to`, as a list moves an item.
inline void shuffle(ZRCommunicationManager* m, int from, int to)
{
    m->onPedalShuffled(at(m, from), at(m, to < from ? to : to + 1), m->askedGeneration());
}

inline void add(ZRCommunicationManager* m, int position, const QSharedPointer<stAmpPedalData>& record)
{
    m->onAddPedalClicked(record, at(m, position), m->askedGeneration());
}

inline void pick(ZRCommunicationManager* m, int position, const QString& componentId)
{
    m->updateEffectModelOnDevice(at(m, position), componentId, m->askedGeneration());
}

inline void footSwitch(ZRCommunicationManager* m, int position, const QString& letter)
{
    m->changeFootSwitchValueOnDevice(at(m, position), letter, m->askedGeneration());
}

// A link text "../../fxc/N/<tail>" as the block at N and the tail.
inline void treadleLink(ZRCommunicationManager* m, const QString& link)
{
    m->setTreadleLink(at(m, ZRVocab::linkPosition(link)), ZRVocab::linkTail(link), m->askedGeneration());
}

inline void lfoLink(ZRCommunicationManager* m, const QString& link)
{
    m->setLFOLink(at(m, ZRVocab::linkPosition(link)), ZRVocab::linkTail(link), m->askedGeneration());
}

} // namespace ZRTestEdits
