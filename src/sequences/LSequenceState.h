#pragma once
// The steps of the reply-driven sequences. Each value names what was sent
// last and waits for the device's acknowledgement 0x01, which runs the
// step's follow-up in LSequences::OnAcknowledge. The numbers are the ones the
// sequences have always used; 7 is not one of them.

enum class SequenceState : int {
    Idle = 0,                // no step pending
    RecallSent = 1,          // 0x20 recall: then read the preset back, FIR image first
    StoreNameSent = 2,       // the preset name of a store: then send 0x21 store
    FactoryDefaultSent = 3,  // 0x23 factory default: then read everything again
    PresetSelected = 4,      // 0x24 selected a stored preset: then read its chunks
    UnitHeaderWritten = 5,   // the unit header of a download: then the next preset block
    ChangeSent = 6,          // a channel copy or link change: then read everything again
    UnlockPending = 8,       // the machine lock holds; the unlock prompt is pending
    StoreSent = 9,           // 0x21 store: then close the progress and poll levels again
    DownloadStarted = 10,    // 0x23 of a unit download: then write the unit header
};
