// TableExport: a whole tab (not paged) as a tab-separated text document, a Scilab script or a
// Matlab script, and the writing of that text to a file.
//
// Every value is the quantity the table shows in that column (TabValues), with more digits:
// "%.7f" for axes and values, "%.15f" for the time signal, "%.5f" for the single figures of
// "Speech" and "Other Info". A script holds one array per column, one element per line:
//     name = [first,
//     middle,
//     last];
// an array of one element is written "name = [v];" and an empty one "name = [];", so that
// the interpreters load as many elements as the tab has. The Scilab and Matlab scripts are
// the same text (a file path with a double quote, which Windows names cannot hold, is the one
// difference: Scilab wants it doubled). The last array of a script ends without a line end.
//
// The export reads the results the table's fill made sure of; it computes only the
// statistics of "Other Info". Line ends are "\n" in the text; WriteExportFile writes them as
// CR LF when asked to (the files of the Windows program are text files of that system).
//
// Portable; one thread.
#pragma once

#include <string>

#include "table/TableData.h"

namespace rq {

enum ExportType : int {
    kExportText = 0,    // filter 1, ".txt"
    kExportScilab = 1,  // filter 2, ".sci"
    kExportMatlab = 2,  // filter 3, ".m"
};

// Appends the export of `tab` for `channel` at rate fs to `out`.
void FormatExport(const TableContext& cx, int tab, int channel, int fs, int type, std::string& out);

// The name a chosen file gets: with no extension, ".txt", ".sci" or ".m" by the filter
// index (1 .. 3); a name that has an extension keeps it.
std::string ExportFileName(const std::string& chosen, int filterIndex);

// Writes `text` to `path` through AtomicFile (a failure leaves an existing file as it was).
// crlf: "\n" is written as CR LF. False with the system's reason in `error`.
bool WriteExportFile(const std::string& path, const std::string& text, bool crlf,
                     std::string* error);

}  // namespace rq
