// The save-safety cases every saver of the program is run through (the command line's
// filter, Save IR, the table's export, the graph's picture), natively and under Wine.
//
// Each case sets up what stands at the name saved to, the saver runs, and CheckSave says
// whether what the user had was kept: a refused save leaves the old file byte-identical and
// tells the user why; a save that may go ahead replaces the file the name leads to with what
// the saver writes into a fresh file, keeps the old file's mode and owner (where the system
// lets us give it), keeps a symbolic link a link; and no case leaves a temporary file behind.
// A case that needs what this machine or this user does not have is skipped, saying why.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

#include "TestSupport.h"

namespace rqtest {

enum class SaveCase {
    PrivateFile,     // an existing file only its owner may read (0600; another owner when root)
    ReadOnlyFile,    // 0444, or the Windows read-only attribute
    ReadOnlyFolder,  // the folder refuses new files (0555)
    SymbolicLink,    // the name is a link to the file
    HardLink,        // the file has a second name
    LongName,        // a name of 255 bytes, the most a folder holds
    FileSizeLimit,   // the system refuses the write half-way (ulimit -f), as a full disk does
    EmptyChannel,    // the channel saved holds no samples (channel savers only)
};

struct SaveCaseRow {
    SaveCase kase;
    const char* name;
    bool written;  // the save goes ahead
};

inline const std::vector<SaveCaseRow>& SaveCases() {
    static const std::vector<SaveCaseRow> rows = {
        {SaveCase::PrivateFile, "private file", true},
        {SaveCase::ReadOnlyFile, "read-only file", false},
        {SaveCase::ReadOnlyFolder, "read-only folder", false},
        {SaveCase::SymbolicLink, "symbolic link", true},
        {SaveCase::HardLink, "hard link", false},
        {SaveCase::LongName, "255-byte name", true},
        {SaveCase::FileSizeLimit, "file-size limit", false},
        {SaveCase::EmptyChannel, "empty channel", false},
    };
    return rows;
}

// What a case set up.
struct SaveSetup {
    std::string skip;                // non-empty: the case cannot be made here, and why
    std::string folder;              // everything happens in here
    std::string path;                // the name the saver is given
    std::string file;                // the file the result belongs in (a link's target)
    std::string otherName;           // the file's second name (hard link)
    std::vector<unsigned char> old;  // what `file` held before
    std::vector<std::string> names;  // the folder's names: before, and after every case
    unsigned mode = 0;               // POSIX: `file`'s mode before
    long long owner = -1;            // POSIX: `file`'s owner before
    int runAs = -1;                  // POSIX: the user the save runs as (-1: this one)
};

// What a saver did: whether it says it saved, and what the user was told.
struct SaveOutcome {
    bool saved = false;
    std::string told;
};

namespace savesafety {

// A file's old content: 20000 bytes, as in the report of the fault.
inline std::vector<unsigned char> OldBytes() {
    std::vector<unsigned char> b(20000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

#ifdef _WIN32
inline std::wstring W(const std::string& s) {
    std::wstring w(s.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return w;
}
#endif

}  // namespace savesafety

// Sets case `k` up in a new folder under the system's temporary folder; `ext` is the
// extension the saver's files have (".wav", ".txt", ".bmp").
inline SaveSetup MakeSaveCase(SaveCase k, const std::string& ext) {
    SaveSetup s;
    s.folder = TempDir("savesafety");
    const std::string sep = "/";
    s.path = s.file = s.folder + sep + "old" + ext;
    s.old = savesafety::OldBytes();
    if (k == SaveCase::LongName) {
        std::size_t length = 255;
#ifdef _WIN32
        // Windows paths without the long-path prefix end at MAX_PATH characters.
        length = std::min<std::size_t>(length, MAX_PATH - 1 - s.folder.size() - 1);
#endif
        s.path = s.file = s.folder + sep + std::string(length - ext.size(), 'n') + ext;
    }
    if (k == SaveCase::SymbolicLink) s.file = s.folder + sep + "linked" + ext;
    if (!WriteBytes(s.file, s.old)) {
        s.skip = "cannot write " + s.file;
        return s;
    }
#ifdef _WIN32
    switch (k) {
        case SaveCase::ReadOnlyFile:
            SetFileAttributesW(savesafety::W(s.file).c_str(), FILE_ATTRIBUTE_READONLY);
            break;
        case SaveCase::ReadOnlyFolder:
            s.skip = "a Windows folder's read-only attribute does not keep new files out";
            break;
        case SaveCase::SymbolicLink:
            s.path = s.folder + "\\link" + ext;
            // Wine answers yes and makes nothing; its POSIX links are the end-to-end run's.
            if (!CreateSymbolicLinkW(savesafety::W(s.path).c_str(),
                                     savesafety::W("linked" + ext).c_str(), 0x2) ||
                GetFileAttributesW(savesafety::W(s.path).c_str()) == INVALID_FILE_ATTRIBUTES)
                s.skip = "this system makes no symbolic links";
            break;
        case SaveCase::HardLink:
            s.otherName = s.folder + "\\second" + ext;
            if (!CreateHardLinkW(savesafety::W(s.otherName).c_str(), savesafety::W(s.file).c_str(),
                                 nullptr))
                s.skip = "this file system makes no hard links";
            break;
        case SaveCase::FileSizeLimit:
            s.skip = "a Windows program cannot outlive SIGXFSZ; the end-to-end run covers it";
            break;
        default: break;
    }
#else
    switch (k) {
        case SaveCase::PrivateFile:
            chmod(s.file.c_str(), 0600);
            // Root saves over another user's private file: it must stay theirs.
            if (geteuid() == 0 && chown(s.file.c_str(), 65534, 65534) != 0)
                s.skip = "cannot give the file to another owner";
            break;
        case SaveCase::ReadOnlyFile: chmod(s.file.c_str(), 0444); break;
        case SaveCase::ReadOnlyFolder:
            // Root writes into any folder: the save then runs as an ordinary user, whose
            // folder and file these are.
            if (geteuid() == 0) {
                s.runAs = 65534;
                if (chown(s.folder.c_str(), 65534, 65534) != 0 ||
                    chown(s.file.c_str(), 65534, 65534) != 0)
                    s.skip = "cannot give the folder to an ordinary user";
            }
            chmod(s.folder.c_str(), 0555);
            break;
        case SaveCase::SymbolicLink:
            chmod(s.file.c_str(), 0640);
            s.path = s.folder + "/link" + ext;
            if (symlink(("linked" + ext).c_str(), s.path.c_str()) != 0)
                s.skip = "this file system makes no symbolic links";
            break;
        case SaveCase::HardLink:
            s.otherName = s.folder + "/second" + ext;
            if (link(s.file.c_str(), s.otherName.c_str()) != 0)
                s.skip = "this file system makes no hard links";
            break;
        default: break;
    }
    struct stat st {};
    if (stat(s.file.c_str(), &st) == 0) {
        s.mode = st.st_mode & 07777;
        s.owner = st.st_uid;
    }
#endif
    s.names = ListDir(s.folder);
    return s;
}

// Runs `save` for case `s`: in a child process when the case needs one, for the file-size
// limit one whose limit is 4096 bytes (`ignoreSigxfsz`: the child ignores the signal, as a
// program using the library is to; false: the saver must see to it itself), and for a save
// as another user one that runs as that user.
inline SaveOutcome RunSave(SaveCase k, const SaveSetup& s, const std::function<SaveOutcome()>& save,
                           bool ignoreSigxfsz = true) {
#ifdef _WIN32
    (void)k;
    (void)s;
    (void)ignoreSigxfsz;
    return save();
#else
    if (k != SaveCase::FileSizeLimit && s.runAs < 0) return save();
    std::fflush(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {false, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (s.runAs >= 0 &&
            (setgid(static_cast<gid_t>(s.runAs)) != 0 || setuid(static_cast<uid_t>(s.runAs)) != 0))
            _exit(3);
        if (k == SaveCase::FileSizeLimit) {
            if (ignoreSigxfsz) std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const SaveOutcome o = save();
        const std::string report = (o.saved ? "1" : "0") + o.told;
        if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the saver died of signal " << WTERMSIG(status);
        return {false, ""};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the saver's process ended with " << WEXITSTATUS(status);
    if (report.empty()) return {false, ""};
    return {report[0] == '1', report.substr(1)};
#endif
}

// Checks what case `k` left: `reference` is what the saver writes into a fresh file.
inline void CheckSave(SaveCase k, bool written, const SaveSetup& s, const SaveOutcome& o,
                      const std::vector<unsigned char>& reference) {
    EXPECT_EQ(o.saved, written);
    // Nothing left beside the files that were there: no temporary file, no new name.
    std::vector<std::string> after = ListDir(s.folder);
    EXPECT_EQ(after, s.names);
    if (!written) {
        EXPECT_FALSE(o.told.empty()) << "a refused save tells the user";
        EXPECT_EQ(ReadBytes(s.file), s.old) << "the old file is not byte-identical";
        if (!s.otherName.empty()) {
            EXPECT_EQ(ReadBytes(s.otherName), s.old);
        }
    } else {
        EXPECT_FALSE(reference.empty());
        EXPECT_EQ(ReadBytes(s.file), reference) << "not replaced with what the saver writes";
    }
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(savesafety::W(s.file).c_str());
    if (k == SaveCase::ReadOnlyFile) {
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    }
    if (k == SaveCase::SymbolicLink) {
        EXPECT_TRUE(GetFileAttributesW(savesafety::W(s.path).c_str()) &
                    FILE_ATTRIBUTE_REPARSE_POINT)
            << "the link is a link no more";
    }
#else
    struct stat st {};
    ASSERT_EQ(stat(s.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, s.mode) << "the mode changed";
    EXPECT_EQ(static_cast<long long>(st.st_uid), s.owner) << "the owner changed";
    if (k == SaveCase::SymbolicLink) {
        struct stat ls {};
        ASSERT_EQ(lstat(s.path.c_str(), &ls), 0);
        EXPECT_TRUE(S_ISLNK(ls.st_mode)) << "the link is a link no more";
    }
#endif
}

// Undoes what keeps a case's folder from being removed, and removes it.
inline void CleanSaveCase(const SaveSetup& s) {
#ifdef _WIN32
    SetFileAttributesW(savesafety::W(s.file).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    chmod(s.folder.c_str(), 0755);
#endif
    RemoveTree(s.folder);
}

// The messages a saver showed, one a line, as SaveOutcome::told.
inline std::string Told(const std::vector<std::string>& messages) {
    std::string told;
    for (const std::string& t : messages) told += t + "\n";
    return told;
}

// Every case, but the empty channel unless `withEmptyChannel`, through a saver of files
// ending in `ext`: sets the case up (or says why it is skipped), runs `save` on it in this
// process, checks what it left against `reference` and cleans up.
inline void ForEachSaveCase(
    const std::string& ext, bool withEmptyChannel, const std::vector<unsigned char>& reference,
    const std::function<SaveOutcome(const SaveCaseRow&, const SaveSetup&)>& save) {
    for (const SaveCaseRow& row : SaveCases()) {
        if (!withEmptyChannel && row.kase == SaveCase::EmptyChannel) continue;
        SCOPED_TRACE(row.name);
        const SaveSetup setup = MakeSaveCase(row.kase, ext);
        if (setup.skip.empty()) {
            CheckSave(row.kase, row.written, setup, save(row, setup), reference);
        } else {
            std::printf("  skipped %s: %s\n", row.name, setup.skip.c_str());
        }
        CleanSaveCase(setup);
    }
}

}  // namespace rqtest
