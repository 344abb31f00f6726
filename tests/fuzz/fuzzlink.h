#pragma once
// The device's side of the link for the fuzz targets that drive a requester:
// requests are taken off the frame layer as the port would take them, and
// replies go in through the frame layer as the device sends them.
#include "pseudoiapcommunicator.h"
#include "tbqcommunicator.h"
#include "tbqmessage.h"

#include <QByteArray>

#include <cstdint>

namespace ZRFuzz {

// One frame as the device sends it, into the message layer.
inline void fromDevice(PseudoiAPCommunicator::Command command, uint16_t tid, const QByteArray& payload)
{
    QByteArray body = QByteArray(1, char(PseudoiAPCommunicator::GeneralLingo)) + char(command) + char(tid >> 8)
        + char(tid & 0xFF);
    if (command == PseudoiAPCommunicator::AccessoryDataTransfer)
        body += QByteArray(2, '\0') + payload; // session 0
    const QByteArray summed = QByteArray(1, char(body.size())) + body;
    const auto* raw = reinterpret_cast<const uint8_t*>(summed.constData());
    const QByteArray bytes = '\x55' + summed + char(PseudoiAPCommunicator::calciAPCheckSum(raw, 0, summed.size()));
    TBQCommunicator::GetInstance()->ReceiveBytes(bytes.constData(), bytes.size());
}

// The next whole request message the frame layer queued for the port, or an empty
// text. Our own acknowledgements are skipped; the device acknowledges each data
// frame as it is taken.
inline QByteArray nextRequest()
{
    QByteArray text;
    TBQMessageCutter cutter;
    char frame[300];
    for (int guard = 0; guard < 4096; ++guard) {
        const int length = comm.headLength();
        if (length <= 0 || length > int(sizeof frame) || comm.nextTransmit(frame, int(sizeof frame)) != length)
            return {};
        if (length < 9 || uint8_t(frame[3]) != PseudoiAPCommunicator::HostDataTransfer)
            continue;
        fromDevice(PseudoiAPCommunicator::AccessoryAck, uint16_t((uint8_t(frame[4]) << 8) | uint8_t(frame[5])), {});
        text.append(frame + 8, length - 9);
        if (const int size = cutter.nextMessageSize(text))
            return text.left(size);
    }
    return {};
}

// `text` as the device sends it: data frames of at most 249 message bytes.
inline void deliver(const QByteArray& text)
{
    static uint16_t tid = 0;
    for (int pos = 0; pos < text.size(); pos += 249)
        fromDevice(PseudoiAPCommunicator::AccessoryDataTransfer, tid++, text.mid(pos, 249));
}

// The reply `input` to the request `request`: an array gets the request's serial
// in item 2 so that it reaches the request's handler; anything else goes as it is.
inline QByteArray replyTo(const QByteArray& request, const QByteArray& input)
{
    TBQMessage asked;
    TBQMessage answer;
    if (!TBQMessage::Parse(request, asked) || !asked.isArray() || asked.size() < 2
        || !TBQMessage::Parse(input, answer) || !answer.isArray() || answer.size() < 3)
        return input;
    answer[2] = asked[1];
    return TBQMessage::WireBytes(answer);
}

// Lets the message layer handle everything delivered: replies reach their handlers.
inline void receiveAll()
{
    TBQCommunicator* layer = TBQCommunicator::GetInstance();
    for (int guard = 0; guard < 64; ++guard) {
        layer->DoReceive();
        if (layer->NextMessageSize() == 0 && !comm.hasData())
            break;
    }
}

} // namespace ZRFuzz
