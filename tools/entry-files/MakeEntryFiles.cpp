// make-entry-files DIR: writes the demo identification session and car-ambient file (and a
// long and a malformed session) into DIR, so both entry dialogs can be tried at once.
#include <cstdio>
#include <string>

#include "EntryFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-entry-files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    rqfixtures::SessionContents session;
    session.channels = 4;
    session.length = 24000;
    session.skipRows = 3;
    session.skipValues = 5;
    session.calibration = {94.0, 100.5, 88.25, 300.0};  // the last one is out of range: 0
    session.reference = 2.0;
    rqfixtures::SessionContents longSession = session;
    longSession.channels = 2;
    longSession.length = 70000;  // more than a channel keeps
    rqfixtures::SessionContents bad = session;
    bad.length = 1 << 30;  // a header claiming far more than the file holds
    std::vector<unsigned char> badBytes = rqfixtures::SessionBytes(session);
    rqfixtures::Patch32(badBytes, rqfixtures::kSessionLengthAt, bad.length);

    rqfixtures::AmbientContents ambient;
    ambient.carName = "Demo Car";
    ambient.secondText = "Sedan";

    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } files[] = {{"demo_session.ses", rqfixtures::SessionBytes(session)},
                 {"demo_session_long.ses", rqfixtures::SessionBytes(longSession)},
                 {"demo_session_bad.ses", badBytes},
                 {"demo_ambient.qsa", rqfixtures::AmbientBytes(ambient)}};
    for (const auto& f : files) {
        const std::string path = dir + "/" + f.name;
        if (!rqfixtures::WriteFile(path, f.bytes)) {
            std::fprintf(stderr, "make-entry-files: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
