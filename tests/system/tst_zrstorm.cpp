// The storm: the whole window against the emulated device, with a seeded script
// of the user's acts, each made as hands make it (presses and releases through
// the window system, typing, the questions answered by their buttons), and of the
// device's own acts, between the user's and in the middle of them (while a knob is
// held, a drag is in the air, a question or a dialog is open). After every step
// each write into a user slot must match what the user asked for that slot, with
// content from the source the user meant, and the device's chain, block by block
// (by the emulator's identity), must be the one the user's chain acts and the
// device's own made, in the order the device took them; at every quiet point
// (nothing pending, the board rebuilt) the program must show what the device holds.
//
// ZR_STORM_SEED picks the script (default: the fixed seeds 14 and 31, then one
// step of each kind they did not draw; 0 draws one, printed), ZR_STORM_STEPS its
// length per seed in steps (default 25: CI's run) or ZR_STORM_SECONDS in seconds
// (long runs by hand). Each step settles
// before the next, so a seed's run is the same on any machine. A broken invariant
// prints the seed, the invariant and the steps since the last quiet point, one a
// line: those lines replay it (ZR_STORM_REPLAY=<file of lines>, or a row of
// `replays` below). The replays run only when named, as the tests
// tst_zrstorm_replays_1 to _6 (a sixth of the rows each), which the normal stage runs:
// fixed traces, each from a quiet point, with no seeded script.
//
// A step is the user's act (after " + " another, made while the pump still holds
// the first one's requests, once a click the first one's button holds back is
// made), then after " | " the device's act in its middle, then
// after " ^ " the device's act in the pump's window (after the act, before its
// requests go out). The kinds of act are the rows of the hands' act table; a run
// prints per kind how many steps drew it, how many its hand made and how many
// reached the wire or a dialog. Rows and checks carry switches: a new one stays
// out of the fixed seeds until the faults it finds are mended, and ZR_STORM_KINDS
// turns it on ("all", or a list). Every switch so far is on in every run: the
// window's gestures and the device between an act and the wire (window, intent),
// the controller pages, the amplifier's face, the wheel, the keys, footswitch
// drops and "No Link" (footlinks), export, slots across the whole range, the
// device's SUBSCRIBE, the update policies drawn from the seed, the USB sliders,
// questions answered by Return and Escape, the close (cancelled on the way, made
// at the run's end), acts and transfers inside a transfer, the amplifier's
// chooser. Acts and transfers inside the names sync the device's SUBSCRIBE sets
// going ("names") are drawn in every run but CI's fixed seeds, whose scripts and
// time they would change; the replays carry them there. A replay row that begins "needs SWITCH" runs only with its switches on.
// ZR_STORM_WIRE prints what each step sent, with the chain by block identity each
// message met.
// ctest-labels: soak
// ctest-timeout: 600
// ctest-part: replays/6 device
#include "zrstormhands.h"

#include "zrsoakmain.h"

class tst_ZRStorm : public ZRStormHands
{
    Q_OBJECT

    bool m_rowFailed = false;
    int m_runs = 0;

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase()
    {
        reportAllCounts(m_runs);
        finish();
    }

    // Short traces of faults the storm found, each replayed after a quiet point
    // ("quiet": wait for one and check it there too).
    void replays_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a name with control characters, imported and stored")
            << QStringList { "import 1", "quick-store", "row user 4 no", "row user 0 no" };
        // The storm's own check: the copy's name was taken from the title, which shows
        // the control characters as pictures, and the paste's name as the device holds it.
        QTest::newRow("a name with control characters, copied and pasted")
            << QStringList { "row user 1 no", "import 1", "dev-move 3 5", "copy", "paste paste" };
        // The storm's own check: the paste must write what the program's Copy took. The
        // hands took the title at a Copy the program refused, then (mending that) took a
        // second Copy for refused because the new copy sat where the old one was freed.
        QTest::newRow("a Copy refused while a selection is on its way, then a paste")
            << QStringList { "row user 2 no", "copy", "row user 3 no &", "copy", "paste paste" };
        QTest::newRow("two presets copied one after the other, then a paste")
            << QStringList { "row user 2 no", "copy", "row user 3 no", "copy", "paste paste" };
        // The storm's own check: the device stored the imported preset into another slot
        // by itself while the question was answered; the Quick Store then wrote that
        // same preset, which the check knew only by the other slot's name.
        QTest::newRow("an imported preset stored by the device while its Quick Store is asked")
            << QStringList { "dev-select user 9", "quiet", "import 0", "row user 0 quick &", "dev-store 10" };
        // The row and the store took the name of whatever preset was read next.
        QTest::newRow("the device stores, then selects another preset")
            << QStringList { "dev-select user 3", "dev-store 1", "dev-select factory 89" };
        // The device stored into slot 8 while our Quick Store of slot 94 was unanswered
        // and took ours after its own: its last preset named 94, which was credited with
        // the device's store, and slot 8's row kept its old name (seed 40131).
        QTest::newRow("the device stores while a Quick Store of ours is unanswered")
            << QStringList { "dev-select user 41", "quiet", "knob 1 3 25", "dev-resubscribe",
                             "row user 94 quick + keys 12 -3 | dev-late ^ dev-link ctrlC - &", "dev-store 8" };
        // The model kept the refused value: export, Store New and paste would write it.
        // (A knob held while the re-read comes is the board's own road: not here.)
        QTest::newRow("an on/off value refused") << QStringList { "dev-select user 2", "quiet", "dev-refuse", "onoff 0" };
        // The board dropped the pedal whose delete the device refused.
        QTest::newRow("a chooser's Delete refused")
            << QStringList { "dev-select user 5", "quiet", "dev-refuse", "chooser-delete 0" };
        // The re-read after the refused Delete was refused too: the controller links
        // stayed renumbered for the block the device kept. Both refusals are armed
        // first: the Delete's step ends only once its re-read is answered.
        QTest::newRow("a chooser's Delete refused, and its re-read")
            << QStringList { "dev-select user 7", "quiet", "dev-refuse", "dev-refuse", "chooser-delete 0" };
        // The re-read after a refused knob was answered after its time-out: the model
        // kept the refused value.
        QTest::newRow("a knob refused, its re-read answered late")
            << QStringList { "dev-select user 2", "quiet", "dev-refuse", "knob 0 2 25", "dev-late" };
        // The storm's own hands: a row click that found no row during the restore left
        // its answer waiting, and the import's file dialog behind it hung the run.
        QTest::newRow("a restore, a row, an import")
            << QStringList { "dev-select user 4", "quiet", "restore", "row user 8 quick | dev-delete 2", "import 1" };
        // The renamed row kept the name the edit buffer took and the device then left.
        QTest::newRow("a rename, then the device selects another preset")
            << QStringList { "rename Storm77 return", "dev-select factory 72" };
        // Unanswered in time, the store had been made: the program stayed on the old slot.
        QTest::newRow("Store New answered after the time-out") << QStringList { "store-new 10 New2", "dev-late" };
        // Unanswered in time, the selection had been taken (the program stayed on the
        // old preset), or the re-read after it was lost (the model kept the old preset).
        QTest::newRow("a selection or its re-read answered after the time-out")
            << QStringList { "row user 4 no | dev-late" };
        // The store went out from the click, before the news of the device's own
        // selection was taken in: it stored the factory preset into the user slot.
        QTest::newRow("Quick Store right after the device selects another preset")
            << QStringList { "dev-select user 10", "quiet", "rename Storm36 return", "dev-select factory 59",
                             "quick-store" };
        // The storm's own hands: the backup's progress dialog is modal, so the window
        // system keeps the on/off's click from the board; the act is not made.
        QTest::newRow("an on/off clicked while a backup's dialog blocks the window")
            << QStringList { "dev-select user 13", "quiet", "inside backup ; onoff 1" };
        // The store went out before the news of the device's own selection was taken in,
        // and its answer came after the time-out: the device had stored the preset it
        // changed to, and the user was told only that the store failed.
        QTest::newRow("Quick Store unanswered after the device selects another preset")
            << QStringList { "dev-select user 5", "quiet", "rename Storm88 return", "quiet",
                             "row user 50 quick ^ dev-late &", "dev-select user 23" };
        // Unanswered in time, the paste into the slot on show had been taken: the edit
        // buffer no longer matched its slot, and nothing said it was edited.
        QTest::newRow("a paste into the slot on show answered after the time-out")
            << QStringList { "row user 2 no", "quiet", "copy", "row user 3 no", "quiet", "paste paste | dev-late &" };
        // The storm's own check: the Delete was on the line when the device selected
        // another preset, and deleted the block at its place there. The program could
        // not have known; the whole-chain check had blamed it.
        QTest::newRow("a Delete on the line while the device selects another preset")
            << QStringList { "rename Storm0 row:4", "chooser-delete 4 ^ dev-late &", "switch 2 0 ^ dev-select user 50 &" };
        // The cabinet tile of a factory preset being loaded offered to add an amplifier:
        // the pick added a second amplifier to the preset the device loaded.
        QTest::newRow("an amplifier added from the cabinet tile while a factory preset loads")
            << QStringList { "row factory 2 no", "quiet", "row factory 0 cancel + cab-choose 2 ^ dev-move 1 2 &",
                             "dev-value preset/fxc/2/fx/TONE 3" };
        // The footswitch link went out to the block where the device had moved it, but
        // the model kept the place the block had at the drop.
        QTest::newRow("a footswitch dropped while the device moves blocks")
            << QStringList { "quiet", "reorder 2 1 ^ dev-move 0 0", "dev-delete 0 &", "dev-move 2 4 &",
                             "dev-move 2 0 &", "footswitch-drop 2 2" };
        // The storm's own check: a Copy taken while the user's footswitch link was on its
        // way holds that link; the step did not settle, so the link that reached the
        // device was never counted as the copy's source, and the paste was judged
        // against the buffer before it.
        QTest::newRow("a Copy taken while a footswitch link is on its way, then a paste")
            << QStringList { "dev-select user 2", "quiet", "footswitch-drop 1 2 | dev-add 4 cmpr.OPTOCOMP &", "copy &",
                             "paste paste | dev-refuse" };
        // The failed backup built the banks anew, and no row was selected any more.
        QTest::newRow("a backup fails while a factory preset is on show")
            << QStringList { "dev-select factory 93", "quiet", "backup", "dev-late" };
        // The paste reloads the slot it wrote: the Store New after it stores the pasted
        // preset, which the check had judged against the buffer before that reload.
        QTest::newRow("Store New right after a paste into the current slot")
            << QStringList { "dev-select user 8", "quiet", "copy", "import 0", "quiet", "paste paste",
                             "store-new 8 New88" };
        // The preset level slider held while the device adds a block: the re-read the
        // add asks for was answered before the slider's last level went out, and the
        // model kept the read's level while the device took the slider's.
        QTest::newRow("the level slider held while the device adds a block")
            << QStringList { "slider -1 0 49 | dev-add 4 mod.RINGMOD" };
        // The preset level the device refused stayed in the model, with no re-read:
        // a store, an export or a paste would write a level the device never took.
        QTest::newRow("a preset level refused")
            << QStringList { "dev-select user 2", "quiet", "dev-refuse", "slider -1 0 49" };
        // The chooser gave a nested EQ the flat one: the block kept its old name, so
        // the preset was written nested where the device holds the flat block.
        QTest::newRow("a flat EQ picked over a nested one")
            << QStringList { "dev-select user 3", "quiet", "choose 1 0" };
        // The selection went out before the news of the device's own selection was
        // taken in; the news then made the program forget it, and its answer was
        // ignored: the program stayed on the device's pick, the device on the user's.
        QTest::newRow("a selection sent just after the device selects another preset")
            << QStringList { "row factory 1 quick | dev-select factory 64" };
        // The same for a store: the device moved, then stored that preset into the
        // slot, which its edit buffer then is; the program stayed on the device's pick.
        QTest::newRow("Quick Store sent just after the device selects another preset")
            << QStringList { "dev-select user 2", "quiet", "knob 0 0 30", "quick-store | dev-select user 9" };
        // And for an import: the device took it into the factory preset it moved to;
        // the program took it for the user slot of that number.
        QTest::newRow("an import sent just after the device selects a factory preset")
            << QStringList { "dev-select user 2", "quiet", "import 1 | dev-select factory 43" };
        // Quick Store clicked while Store New was out went after it, into the slot on
        // show: it stored the new preset, already renamed, over that slot, whose
        // row kept its old name.
        QTest::newRow("Quick Store clicked while Store New is out")
            << QStringList { "dev-select user 9", "quiet", "store-new 7 New38 | dev-move 6 0 &", "quick-store &" };
        // The renamed row kept the name not stored after the device loaded that slot
        // afresh by itself (the edit buffer then held the stored name again).
        QTest::newRow("a rename, then the device loads the same slot again")
            << QStringList { "dev-select user 11", "quiet", "rename Storm65 return", "dev-select user 11" };
        // The import replaced the edit buffer, the unstored name typed on the row
        // too; the row kept showing that name.
        QTest::newRow("a rename, then an import")
            << QStringList { "dev-select user 0", "quiet", "rename Storm72 return", "import 0" };
        // Store New stayed enabled while the restore ran: its dialog opened behind
        // the restore's, and the store would have gone between the restore's writes.
        QTest::newRow("Store New while a restore runs")
            << QStringList { "dev-select user 2", "quiet", "knob 0 0 30", "restore &", "store-new 11 New25" };
        // The unsaved-edits question was open while the device selected another
        // preset; the selection the answer sent after that news was answered, and
        // the program stayed on the device's pick.
        QTest::newRow("a row's question answered after the device selects another preset")
            << QStringList { "dev-select factory 9", "quiet", "knob 3 2 25", "row user 4 no | dev-select user 1" };
        // The storm's own hands: Store New clicked while a restore runs opened its
        // dialog after the act had given up on it, and the dialog's loop held the run.
        QTest::newRow("Store New clicked while a restore runs") << QStringList { "restore &", "store-new 4 New92 &" };
        // The storm's own check: a Quick Store still out while the device moves
        // stores the other preset, and the program tells so once it has read the
        // slot back; a step that does not settle was judged before that word came.
        QTest::newRow("a Quick Store overtaken by the device, told after a step that does not settle")
            << QStringList { "dev-select user 0", "quiet", "knob 0 0 30", "quick-store &",
                             "row user 8 no | dev-select user 1 &" };
        // A restore step answered late fails the restore, which drops the cached
        // names; the name sync after it gave up on one refused read and left the
        // store without them.
        QTest::newRow("a restore answered late, then a refused name read")
            << QStringList { "restore &", "dev-late &", "dev-refuse" };
        // The restore failed after rewriting the slot on show: the edit buffer kept
        // the preset before, shown as not edited, while the slot held the backup's.
        QTest::newRow("a restore failed after rewriting the slot on show")
            << QStringList { "dev-select user 0", "quiet", "knob 0 0 30", "quick-store", "restore &", "dev-late &",
                             "dev-refuse" };
        // The device stored its buffer into a user slot while a restore ran, and the
        // restore then rewrote that slot: at its end the program, still reading which
        // preset the device held, loaded the factory preset it showed before again,
        // and the device kept a buffer apart from its slot, not marked edited.
        QTest::newRow("the device stores into a slot while a restore runs")
            << QStringList { "dev-select factory 33", "quiet", "restore &", "dev-store 3" };
        // Store New answered while a row's question was open moved the program to
        // its slot; Cancel then selected the row the question was asked from.
        QTest::newRow("Store New answered while a row's question is open, then Cancel")
            << QStringList { "zoom 0 1 -30", "store-new 6 New85 &", "row user 7 cancel | dev-model 0 dist.ANXIETY &" };
        // Import clicked while the user's selection of a factory preset was out: the
        // file went into the factory preset's buffer, and the program took it for the
        // user slot of that number.
        QTest::newRow("an import right behind the user's selection of a factory preset")
            << QStringList { "row factory 10 no &", "import 1" };
        // Store New's name answered after its time-out, with a Quick Store behind it:
        // the slot took the late name, the row kept the one on show when it was asked.
        QTest::newRow("a Quick Store behind a name answered late")
            << QStringList { "row user 10 quick", "knob 4 0 -20", "dev-unplug 7008", "copy",
                             "row user 0 cancel", "store-new 7 New66 | dev-late &", "quick-store" };
        // The device set a value while ours for it was on its way: the device took ours
        // after its own (its news came before our answer), the model kept the device's.
        QTest::newRow("a device value crossing one of ours on its way")
            << QStringList { "dev-select user 2", "quiet", "knob 1 2 25 &",
                             "zoom 4 2 30 | dev-value preset/fxc/1/fx/LEVEL 1" };
        // The device's add asked a re-read, answered only after its time-out, while a
        // row was clicked: the read asked again took the place of the one waiting
        // behind the selection with the older generation, the selection's turn dropped
        // it, and the program kept showing the preset it had left.
        QTest::newRow("a re-read answered late while a row is selected")
            << QStringList { "onoff 0", "dev-late", "row user 9 no | dev-add 5 gate.SMARTGT &" };
        // The paste's reload replaced the edits while the question about them was open:
        // its Quick Store found nothing unsaved, and the user is told nothing was stored.
        QTest::newRow("a Quick Store in the question after a paste replaced its edits")
            << QStringList { "copy", "knob 2 2 -39", "paste paste &",
                             "row factory 3 quick | dev-value preset/fxc/0/fx/ATTACK 0" };
        // A Quick Store asked while Store New into the slot on show was out: the store
        // went after Store New's name, and the row took the name on show at the ask.
        QTest::newRow("a Quick Store behind Store New into the same slot")
            << QStringList { "dev-select user 0", "quiet", "rename Storm99 return", "store-new 0 New0 &",
                             "row user 2 quick" };
        // The Factory tab's selection went out before the device's value marked the
        // user preset edited; a row clicked then asked about those edits, and its Quick
        // Store was dropped (the device took the factory preset first): staying on the
        // old row selected the user preset the device had left.
        QTest::newRow("a question's store dropped behind the Factory tab's selection")
            << QStringList { "dev-select factory 8", "quiet", "dev-select user 1", "quiet",
                             "dev-value preset/fxc/4/fx/DLY%20LEVL 12 &", "row factory 4 quick" };
        // A row's question answered Quick Store while a restore loads the renamed slot
        // on show again: the store wrote the restored preset back, and the row took the
        // name asked. Now it stores nothing, and says so.
        QTest::newRow("a Quick Store asked while a restore loads the slot on show again")
            << QStringList { "rename Storm9 return", "restore &", "row factory 6 quick" };
        // Copy stayed on while a restore ran: the title was blank, and Copy took the
        // preset held before the restore. It waits now for the preset read after it.
        QTest::newRow("a Copy while a restore runs, then after it")
            << QStringList { "restore &", "copy &", "quiet", "copy", "row user 3 no", "paste paste" };
        // A Quick Store asked before a rename went out after that rename's name was on
        // show: its answer named the slot with the name the device took only later.
        QTest::newRow("a Quick Store, then a rename, both unsettled")
            << QStringList { "dev-select user 10", "quiet", "rename Storm68 return", "quiet", "quick-store &",
                             "rename Storm31 return &" };
        // The refused rename's message came over the row's question, which the user then
        // closed by its window: the row clicked stayed selected, the device on the old one.
        QTest::newRow("a row's question closed by its window after a refused rename")
            << QStringList { "rename Storm37 return &", "row user 7 quick | dev-refuse &" };
        // The storm's own check: the device deleted every block; the preset writer
        // spells the empty chain as null, the device as {}.
        QTest::newRow("the device deletes every block")
            << QStringList { "dev-select user 0", "quiet", "dev-delete 0", "dev-delete 0", "dev-delete 0",
                             "dev-delete 0", "dev-delete 0", "dev-delete 0", "dev-delete 0", "quiet" };
        // The volume pedal picked in the chooser over an auto swell, then the device
        // turning its block into the volume pedal by itself: the model dropped the
        // device's word for that model, so the block kept the old name and was written
        // nested where the device holds it flat (or kept the old model altogether).
        QTest::newRow("the volume pedal picked, then made by the device")
            << QStringList { "dev-select factory 89", "quiet", "choose 5 6", "quiet", "dev-model 6 vol.SWELL",
                             "quiet", "dev-model 6 vol.VOLUME" };
        // The restore's file chosen while the names sync the device's SUBSCRIBE set going
        // ran: the restore wrote the slots and rows beside the sync, and the library
        // ended with more user rows than slots, under the wrong names.
        QTest::newRow("a restore's file chosen during the names sync") << QStringList { "names ; restore" };
        // Store New clicked during the names sync opened its dialog with only the slots
        // read so far (none, at the sync's start): nowhere to store, and no word why.
        QTest::newRow("Store New during the names sync") << QStringList { "names ; store-new 4 New3" };
        // A Store New and an import the device refused were told as a Store New
        // without a device and as a bad file.
        QTest::newRow("a Store New and an import the device refuses")
            << QStringList { "dev-refuse", "store-new 10 New2", "dev-refuse", "import 0" };
        // A row clicked while a Store New was answered: the library's move to the new
        // slot, made on the answer, went out after the click and took its place.
        QTest::newRow("a row clicked while a Store New is answered")
            << QStringList { "dev-select user 2", "quiet", "rename Storm5 return &", "store-new 9 New9 &", "row user 5 no" };

        // The window closed while a restore ran: the restore went on half-done, unasked;
        // now the close asks, in words that say what stopping leaves, and the program
        // started again shows the device as the stop left it.
        QTest::newRow("the window closed during a restore, and the restore stopped")
            << QStringList { "inside restore ; close stop" };
        // The report made between a close that went through and the window's end read
        // the model of the manager the close had deleted (seed 90121, step 62).
        QTest::newRow("the report made once a restore's window has closed on Stop and Close")
            << QStringList { "inside restore ; close stop report" };
        QTest::newRow("the window closed during a restore, which it waits for")
            << QStringList { "inside restore ; close wait" };
        // The storm's own check: the restore's first write went unanswered; its failure's
        // box was up, not read yet, when the names sync that followed the failure ended.
        QTest::newRow("a restore the close waits for fails at its first write")
            << QStringList { "dev-select factory 81", "dev-store 4", "dev-late", "inside restore ; close wait" };
        // The window closed while a backup ran: the backup was cut, with no file and no word.
        QTest::newRow("the window closed during a backup, and the backup stopped")
            << QStringList { "inside backup ; close stop" };
        QTest::newRow("the window closed during a backup, which it waits for")
            << QStringList { "inside backup ; close wait" };
        // The storm's own check: the backup's first read was refused and the backup had
        // failed when the close reached the window; the close rightly asked nothing.
        QTest::newRow("the window closed as a backup fails at its first read")
            << QStringList { "dev-refuse", "inside backup ; close wait" };
        // An empty backup file did nothing at all; a named pipe named like a backup froze
        // the window in its open until something wrote into it.
        QTest::newRow("a restore from an empty backup file") << QStringList { "restore empty" };
        QTest::newRow("a restore from a named pipe") << QStringList { "restore fifo" };
        // The storm's own hands: a close that went through, edits stored in its question;
        // the program started again must show the slot as stored.
        QTest::newRow("a close with a Quick Store, and the program started again")
            << QStringList { "dev-select user 2", "quiet", "knob 0 0 30", "close quick" };

        // Faults on the stretch between an act and the wire, each replayed once its mend
        // lands ("needs": the switches it needs; the integrator turns them on with the
        // mend). User preset 0: gate 0, wah 1, distortion 2, amplifier 3, delay 4, reverb
        // 5; the board's faces are the chain without the amplifier.
        // The chooser's Delete of the distortion queued by position; the device added a
        // block at 0 before the pump sent it: the wah went, the distortion stayed.
        QTest::newRow("a queued Delete, the device adds a block before it goes out")
            << QStringList { "needs window intent", "dev-select user 0", "quiet", "chooser-delete 2 ^ dev-add 0 mod.RINGMOD" };
        // A model picked for the distortion, the device deleted block 0 before it went
        // out: the amplifier took the model.
        QTest::newRow("a queued model pick, the device deletes a block before it goes out")
            << QStringList { "needs window intent", "dev-select user 0", "quiet", "choose 2 3 ^ dev-delete 0" };
        // The distortion dragged before the gate, the device moved the delay to 0 before
        // the order went out: the order moved other blocks.
        QTest::newRow("a queued reorder, the device moves a block before it goes out")
            << QStringList { "needs window intent", "dev-select user 0", "quiet", "reorder 2 0 ^ dev-move 4 0" };
        // The gate dragged behind the distortion, the device moved the delay to 0 before the
        // order went out: the gate goes between the distortion and the amplifier still (an
        // order taken from its place at the drop puts it behind the wah, which keeps the
        // other blocks' order and so passes every check but the whole chain's).
        QTest::newRow("a queued reorder into the middle, the device moves a block before it goes out")
            << QStringList { "needs window intent", "dev-select user 0", "quiet", "reorder 0 2 ^ dev-move 4 0" };
        // The wah page's knob queued by position; the device moved the wah before it went out.
        QTest::newRow("a wah page value, the device moves the wah before it goes out")
            << QStringList { "needs window intent controllers", "dev-select user 0", "quiet",
                             "ctrl-knob 2 2 30 ^ dev-move 1 4" };
        // The expression pedal linked to the wah by position; the device moved the wah
        // before the link went out.
        QTest::newRow("a controller link, the device moves a block before it goes out")
            << QStringList { "needs window intent controllers", "dev-select user 0", "quiet",
                             "ctrl-link 0 2 1 ^ dev-move 1 3" };
        // Expression Min held while the device selects another preset: the drag wrote that preset.
        QTest::newRow("a controller knob held across the device's selection")
            << QStringList { "needs intent controllers", "dev-select user 0", "quiet", "ctrl-link 0 2 1", "quiet",
                             "ctrl-knob 0 0 40 | dev-select user 1" };
        // A knob of the distortion turned, then the chooser's Delete of the gate, both
        // waiting; the device added a block at the end before the pump sent them: the
        // Delete went out, the value never did, and nothing was told.
        QTest::newRow("a value behind the user's own Delete, the device adds a block")
            << QStringList { "needs window intent", "dev-select user 0", "quiet",
                             "knob 2 1 30 + chooser-delete 0 ^ dev-add 6 mod.RINGMOD" };
        // The device's SUBSCRIBE with both update checks "Never": the program ignored it.
        QTest::newRow("the device asks to be subscribed again")
            << QStringList { "needs subscribe", "dev-resubscribe" };
        // The level-less preset of user slot 83 exported with a level the device never had.
        QTest::newRow("the preset without a level exported")
            << QStringList { "needs export slots", "dev-select user 83", "quiet", "export" };
        // Tab from the board (16 stops) to the amplifier's cabinet knob the catalogue's
        // face keeps at 0x0, then the arrows: the device's CABINET changed.
        QTest::newRow("the keys reach a control not on show")
            << QStringList { "needs intent keys", "dev-select user 0", "quiet", "keys 16 -2" };
        // The Factory tab asked for its preset on an unedited one, the device's edit came
        // before that went out, and a factory row's question was answered Quick Store once
        // the selection had replaced the edits: the store ended as if they were stored.
        QTest::newRow("a Quick Store of edits a selection asked before it replaced")
            << QStringList { "row factory 94 no", "row user 3 no", "dev-value preset/fxc/1/ENABLE 0 &",
                             "row factory 10 quick | dev-delete 8" };
        // The amplifier's face makes a knob of no size for each of its parameters, its
        // on/off among them: the on/bypass button set the block off, and that knob kept
        // showing it on (the keys reach it, and its arrows would write that back).
        QTest::newRow("the amplifier's on/bypass clicked")
            << QStringList { "needs amp", "dev-select user 0", "quiet", "amp-onoff" };
        // The same knob of the cabinet: the cabinet's chooser set a nested amplifier's
        // cabinet, and that knob kept showing the one before.
        QTest::newRow("the cabinet picked for a nested amplifier")
            << QStringList { "needs amp", "dev-select user 80", "quiet", "cab-choose 2" };
        // A footswitch linked to the reverb, its link still queued when the amplifier's
        // chooser opened and the device deleted the amplifier: the link went out by
        // the reverb's old place, past the end of the chain, and the program then
        // held no link where the device holds that one.
        QTest::newRow("a footswitch link queued while the device deletes the amplifier")
            << QStringList { "needs footlinks", "dev-select user 91", "quiet", "footswitch-drop 1 1 &",
                             "amp-choose 1 | dev-delete 1 &" };
        // A face knob held while the device loads the preset on show afresh (its edits
        // gone): the rest of the drag was written into the preset loaded since.
        QTest::newRow("a knob held while the device loads the same preset again")
            << QStringList { "needs intent", "dev-select user 5", "quiet", "knob 2 1 -30 | dev-select user 5" };
        // The cabinet chooser opened; the device selected another preset while it was
        // open; the pick then set the cabinet of the amplifier that preset shows, in
        // the model alone (nothing went out for it).
        QTest::newRow("a cabinet picked after the device selected another preset")
            << QStringList { "dev-select user 80", "quiet", "cab-choose 4 | dev-select user 74" };
        // An LFO link the device answered only after the program had given it up: the
        // device held the link, the page and the model none, and nothing read it again.
        QTest::newRow("an LFO link answered after its time-out")
            << QStringList { "dev-select user 0", "quiet", "ctrl-link 1 1 0 ^ dev-late" };
        // The wah page's level turned: the wah's face kept showing the level before.
        QTest::newRow("the wah page's level, shown on the wah's face")
            << QStringList { "dev-select user 90", "quiet", "ctrl-knob 2 2 78" };
        // An amplifier picked in its chooser; the device set the old amplifier's GAIN
        // before the pick went out: the model took that value into the new amplifier,
        // which the device then started afresh at its own.
        QTest::newRow("a device value for the amplifier a queued pick replaces")
            << QStringList { "dev-select user 25", "quiet", "amp-choose 3 ^ dev-value preset/fxc/3/fx/GAIN 32 &" };
        // The device selected another preset; before its read was answered, the empty
        // tile of the board still showing the preset left offered a compressor: the
        // pick added it at the front of the preset loaded, beside its own compressor.
        QTest::newRow("an effect added from the empty tile while the device's selection is read")
            << QStringList { "dev-select user 0", "quiet", "knob 0 0 -25 ^ dev-select user 98 &", "choose 5 3" };
        // The storm's own hands: the on/off clicks only once its button has held the
        // release back (a double click counts once), and the drag's drop, made at once,
        // rebuilt the face inside that time, the held click with it. A hand's drag lasts
        // longer: the click goes out first, then the order, and the block keeps it.
        QTest::newRow("an on/off then a reorder of the same block in one step")
            << QStringList { "dev-select user 0", "quiet", "onoff 0 + reorder 0 4" };
        // The storm's own hand: a user row's question, answered by a Return still on its
        // way, kept the next step's click on the Factory tab from being made; the hand
        // clicked the factory row where it would stand, hit the user row shown there,
        // answered that row's question and judged the device for not ending on the
        // factory preset.
        QTest::newRow("a factory row clicked while a question still waits for its Return")
            << QStringList { "dev-select user 0", "quiet", "choose 1 4 + row-key user 7 return &", "row factory 4 no" };
        // The storm's own hands: the Quick Store chosen at the close was refused, the
        // window stayed open and said so; the hand closed again while that message still
        // blocked the window, which the window system's close does not reach, and took
        // the refusal, told in the store's words, for a store that never went out.
        QTest::newRow("a Quick Store chosen at the close, refused by the device")
            << QStringList { "dev-select user 4", "quiet", "knob 0 0 -25", "dev-refuse &", "close quick" };
        // A factory preset picked in the library is shown from its stored copy; the
        // device's add made the program read it again, which took the blocks for new
        // ones, and the on/off click (its release held back) named a block gone.
        QTest::newRow("an on/off clicked on a factory preset just picked, the device adds a block")
            << QStringList { "row factory 4", "onoff 0 | dev-add 4 rvb.ROOM" };
        // The device selected another preset in the middle of the first act, whose
        // link was then dropped; the reorder began on the preset loaded and rightly
        // moved its blocks. Its order is the reorder's, not the link's to judge.
        QTest::newRow("a link, the device selects another preset, then a reorder of that one")
            << QStringList { "dev-select user 58", "quiet", "ctrl-link 1 5 3 + reorder 3 1 | dev-select user 70 ^ dev-late" };
        // A footswitch link still on its way when Copy was clicked: the program copies
        // the preset as shown, link included, and the paste writes it so.
        QTest::newRow("a copy taken while the user's footswitch link is on its way, then a paste")
            << QStringList { "dev-select user 13", "quiet", "footswitch-drop 2 4 &", "copy", "quiet",
                             "dev-select user 86", "quiet", "paste paste" };
        // The EQ's face holds sliders at its centre: the hand picks a face up where it has no control.
        QTest::newRow("a reorder of the face whose centre is an EQ slider")
            << QStringList { "dev-select user 81", "quiet", "reorder 1 3 + zoom 2 0 -30 | dev-refuse ^ dev-refuse" };
        // The refusal of the row's selection is told over the settings dialog just opened:
        // the hand reads it before it moves the slider and presses OK.
        QTest::newRow("the settings dialog opened while a refused selection is told")
            << QStringList { "dev-select user 84", "quiet",
                             "footswitch 1 + row user 95 quick | dev-select user 82 ^ dev-refuse &",
                             "usb 0 70 ok | dev-value preset/fxc/1/fx/LEVEL 53 &" };
        // The device linked a footswitch and the LFO to the place right past the end of
        // its chain, then added a block there: the program had dropped both links, where
        // the device kept them and linked the block it added.
        QTest::newRow("links to the place past the chain's end, then a block added there")
            << QStringList { "dev-select factory 18", "quiet", "dev-link ctrlA empty 0", "dev-link lfo1 empty 0",
                             "quiet", "dev-add 5 dist.AMPDRIVR" };
        // A footswitch dropped on and then unlinked before either went out: the device
        // held the unlink, the program the link shown again as the drop went out.
        QTest::newRow("a footswitch dropped on, then No Link, the device turns a block off")
            << QStringList { "dev-select user 20", "quiet",
                             "footswitch-drop 1 2 + footswitch-nolink 1 | dev-value preset/fxc/1/ENABLE 120 &" };
        // The storm's own check: the device came back from a firmware write and answered
        // the subscription only past its time-out; the program rightly told "Failed to
        // load presets" with the user rows gone, and the storm judged the rows before the
        // user had plugged the device in again.
        QTest::newRow("the subscription after a firmware write answered past its time-out")
            << QStringList { "firmware ^ dev-late" };
        // The storm's own check: the device refused the subscription it had asked for;
        // the program's "Failed to load presets" is the right word, and the user plugs
        // the device in again.
        QTest::newRow("the subscription the device asked for, refused")
            << QStringList { "dev-refuse", "dev-resubscribe" };
    }

    void replays()
    {
        // Only when named (tst_zrstorm_replays_1 to _6, or "tst_zrstorm replays" by hand): the
        // whole test's seeds then start from a fresh start's state, whatever rows
        // are added here, and CI does not replay them twice.
        if (!namedOnCommandLine("replays"))
            QSKIP("the replays run when named: tst_zrstorm_replays_1 to _6");
        QFETCH(QStringList, steps);
        const QString missing = switchesMissing(steps);
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a fault not mended yet: runs with ZR_STORM_KINDS=%1").arg(missing)));
        // A row that failed may leave the program out of step with the device: the
        // device's own selection shows every panel afresh, so the next row judges
        // its own trace alone.
        if (m_rowFailed) {
            forgetSinceQuiet();
            runStep(QStringLiteral("dev-select user 0"));
        }
        m_rowFailed = true;
        QVERIFY(quietPoint(QStringLiteral("before the replay")));
        for (const QString& step : steps) {
            runStep(step);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(quietPoint(QStringLiteral("after the replay")));
        m_rowFailed = false;
    }

    static bool namedOnCommandLine(const QString& function)
    {
        const QStringList args = QCoreApplication::arguments().mid(1);
        return std::any_of(args.cbegin(), args.cend(), [&function](const QString& a) {
            return a == function || a.startsWith(function + QLatin1Char(':'));
        });
    }

    void storm_data()
    {
        QTest::addColumn<quint32>("seed");
        const QList<quint32> seeds = stormSeeds();
        for (quint32 seed : seeds)
            QTest::addRow("seed %u", seed) << seed;
    }

    void storm()
    {
        QFETCH(quint32, seed);
        const QString replay = qEnvironmentVariable("ZR_STORM_REPLAY");
        if (!replay.isEmpty()) {
            QFile file(replay);
            QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(replay));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            m_seed = seed;
            drawDeviceForms(seed); // the device the seed's run spoke to
            QVERIFY(quietPoint(QStringLiteral("before the replay")));
            for (const QString& line : lines) {
                runStep(line.trimmed());
                if (QTest::currentTestFailed())
                    return;
            }
            // What the program told on the way, for whoever narrows a trace.
            qInfo("boxes read since the last quiet point: %s",
                  qPrintable(m_told.isEmpty() ? QStringLiteral("none") : m_told.join(QStringLiteral(" / "))));
            QVERIFY(quietPoint(QStringLiteral("after the replay")));
            reportCounts(QStringLiteral("replay of %1").arg(replay));
            return;
        }
        // A timed run by hand (ZR_STORM_SECONDS), else a number of steps (ZR_STORM_STEPS, CI's default).
        if (qEnvironmentVariableIsSet("ZR_STORM_SECONDS"))
            runStorm(seed, qint64(ZRSoakMain::seconds("ZR_STORM_SECONDS", kDefaultSeconds)) * 1000, 0);
        else
            runStorm(seed, 0, qMax(1, ZRSoakMain::seconds("ZR_STORM_STEPS", kDefaultSteps)),
                     !qEnvironmentVariableIsSet("ZR_STORM_SEED") && seed == stormSeeds().constLast());
        ++m_runs;
    }
};

// The watchdog holds each seed's run: its length and the quiet points after it.
ZR_SOAK_MAIN(tst_ZRStorm, "ZR_STORM_SECONDS", ZRStormHands::kDefaultSeconds, ZRStormHands::kWatchdogMarginSeconds)
#include "tst_zrstorm.moc"
