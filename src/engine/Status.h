// StatusRecord: the outcome of a build that makes many kernel calls.
//
// Each kernel returns 0 (done), -1 (nothing computable: range too short) or -10 (cancelled
// by the user). A record counts them apart, so ten "nothing computable" answers never read
// as a cancel however many calls a build makes.
#pragma once

#include "analysis/Progress.h"

namespace rq {

struct StatusRecord {
    int done = 0;       // calls that completed
    int nothing = 0;    // calls with nothing to compute
    int cancelled = 0;  // calls the user stopped

    void Add(int status) {
        if (status <= kStatusCancelled) ++cancelled;
        else if (status < 0) ++nothing;
        else ++done;
    }
    bool Cancelled() const { return cancelled > 0; }
    // Something failed or was left out: a cancel, or a call with nothing to compute.
    bool Incomplete() const { return cancelled > 0 || nothing > 0; }
    // One status for the record: -10 after a cancel, -1 when a call had nothing to compute,
    // else 0.
    int Summary() const {
        return cancelled ? kStatusCancelled : nothing ? kStatusNothing : kStatusDone;
    }
};

}  // namespace rq
