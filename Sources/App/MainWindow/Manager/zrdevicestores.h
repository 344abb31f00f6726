#pragma once

// The stores the device told of (its "cm" names no slot) until the last preset's read
// says where they went: how many wait, and whether that answer can still name their slot.
class ZRDeviceStores
{
public:
    // What the last preset's answer makes of the stores waiting for it.
    enum class Answer {
        None,   // no store waits
        Placed, // it names the slot of the one that waited
        Lost,   // something came in between: it names another preset
    };

    // The device stored its edit buffer. Two stores before the answer: it names the later's slot only.
    // `oursUnanswered`: a store or selection of ours is sent and unanswered, which the
    // device may take after its own store: the answer may name ours. Returns what `hidden` returns.
    int told(bool oursUnanswered);
    // A preset was selected, or a store or selection of ours went, ahead of that answer, or
    // after it but ahead of the rebuild that names the stored preset: that rebuild will show
    // another. Returns the slot placed whose name is then to be read from the device, or -1.
    int hidden();
    bool waiting() const { return m_unplaced > 0; }
    // The last preset was read: `slot`, and `user` when it is one of the user bank.
    Answer answered(int slot, bool user);
    // The slot cannot be learnt (the read failed, or `answered` said Lost); `unsaid`: not
    // even which preset the device holds was said, and a restore was running. False when
    // no store waited.
    bool lose(bool unsaid);
    // The next rebuild is the one after the answer that placed a store: the slot whose
    // preset it shows, or -1.
    int takeNameDue();
    // A store told while the restore ran whose slot the device never gave (see `lose`).
    bool takeNeverPlaced();
    void clearNeverPlaced() { m_neverPlaced = false; }
    // A new connection: the old one's stores are read afresh with every name.
    void forget() { *this = ZRDeviceStores(); }

private:
    int m_unplaced = 0;        // stores told, their slot not read yet
    bool m_slotLost = false;   // something came between the store and the answer
    bool m_nameDue = false;    // the next rebuild tells the library the stored slot's name
    int m_placedSlot = -1;     // that slot
    bool m_neverPlaced = false;
};
