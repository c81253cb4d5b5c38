// ResultNeeds: the result records a consumer of results (a view, a table tab) needs, as bits.
//
// A consumer declares its needs once (the view catalogue, the table's tabs) and hands them
// to ResultsEngine::Ensure, which counts the steps of the missing records, begins the
// progress bar with that count and makes them. Per-channel records are made for each channel
// asked for that can take them; the pair's records when both channels can.
//
// Pure data.
#pragma once

namespace rq {

enum ResultNeed : unsigned {
    kNeedBandSignal = 1u << 0,        // the time view's band-filtered samples (a band chosen)
    kNeedMagnitude = 1u << 1,         // the selection's spectrum and its magnitudes
    kNeedPhase = 1u << 2,             // the spectrum and the four phase arrays
    kNeedCepstrum = 1u << 3,          // the spectrum and the cepstrum
    kNeedEtc = 1u << 4,               // energy-time curve
    kNeedSchroeder = 1u << 5,         // Schroeder decay curve
    kNeedSchroederOverlay = 1u << 6,  // the Schroeder curve while "Show Schroeder" is ticked
    kNeedEnergy = 1u << 7,            // the room-acoustic energy set
    kNeedReverb = 1u << 8,            // the reverberation set
    kNeedSpeech = 1u << 9,            // the speech-intelligibility set
    kNeedIacc = 1u << 10,             // pair: IACC over the lag range
    kNeedGcc = 1u << 11,              // pair: the phase-transform correlation
    kNeedTransfer = 1u << 12,         // pair: the interaural transfer function
    kNeedErbDifferences = 1u << 13,   // pair: ITD and ILD per gammatone channel
    kNeedErbLags = 1u << 14,          // pair: IACC lag per gammatone channel
};

constexpr unsigned kPairNeeds =
    kNeedIacc | kNeedGcc | kNeedTransfer | kNeedErbDifferences | kNeedErbLags;

}  // namespace rq
