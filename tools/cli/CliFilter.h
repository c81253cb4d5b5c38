// The filter chain on the command line: analyze, curves and batch take the filter window's
// options and run the loaded channels through the very FilterChain the window runs, and
// `ressoquarian-cli filter IN OUT` writes the filtered response to a file.
#pragma once
#include <string>

#include "filter/FilterChain.h"
#include "filter/FilterOptions.h"
#include "plugin/PlugInState.h"

namespace rqcli {

struct CliFilter {
    rq::FilterOptions options;
    bool given = false;  // at least one filter option
};

// argv[i] a filter option? Taken (i moved past its value), Error (`error` says why) or
// NotOne.
rq::FilterOption TakeCliFilter(int argc, char** argv, int& i, CliFilter& f, std::string& error);

// The options' chain on both channels of a state, through the state's own filter chain (as
// the filter window sets it).
class AppliedFilter {
public:
    // Checks the options against the loaded rate and runs both channels through the chain.
    // Nothing happens when no option was given. False with `error` set.
    bool Apply(rq::PlugInState& st, const CliFilter& f, std::string& error);
    // Whether the chain made channel c's samples non-finite (the channel is silent then).
    bool Overflowed(int c) const { return st_ && st_->filterChain.Overflowed(c); }

private:
    const rq::PlugInState* st_ = nullptr;  // the state whose chain ran, once Apply ran it
};

// `ressoquarian-cli filter IN OUT [options]`.
int RunFilter(int argc, char** argv, FILE* out, FILE* err);

}  // namespace rqcli
