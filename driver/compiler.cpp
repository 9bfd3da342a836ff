#include "driver/compiler.h"

#include "base/console.h"
#include "base/errors.h"
#include "base/observer.h"
#include "base/reader.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "driver/dump.h"
#include "driver/explain.h"
#include "lexer/scanner.h"
#include "lexer/symsets.h"
#include "parser/parser.h"
#include "symtab/tables.h"

#include <cstring>

namespace pgmc {

char programName[pathSize];
char objectPath[pathSize];

namespace {

const char* const usageText =
    "usage: pgmc [--batch] NAME [LIST]\n"
    "Compiles NAME.src to NAME.pgm (in the current directory); a second word\n"
    "beginning with LIST writes the listing NAME.lst beside the source.\n"
    "Without NAME the program name is asked for.\n"
    "\n"
    "  -b, --batch    no pauses: errors go to standard error as FILE:LINE:COL lines,\n"
    "                 exit status 2 and no object file when errors were reported\n"
    "  --explain [N]  explain error N from the error index (without N: list them)\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n";

std::string listPath;
// The object file is a regular file this run opened under its name, which
// batch mode removes when the run fails; a link, FIFO or device stays.
bool objectOwned;
// The listing was made by this run (no file had its name before).
bool listingMade;
// "Could not open list file" was shown on a console whose screen was then
// cleared: it is shown again when the run ends.
bool listWarningCleared;
bool listWarningShown;

struct NameParts {
    std::string dir, base, ext;
};

// '/' separates directories; the extension runs from the last '.' of the
// last path component.
NameParts splitPath(const std::string& path) {
    NameParts p;
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    p.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    size_t dot = file.rfind('.');
    p.base = dot == std::string::npos ? file : file.substr(0, dot);
    p.ext = dot == std::string::npos ? "" : file.substr(dot);
    return p;
}

void storeName(char* dest, const std::string& name) {
    size_t n = std::min(name.size(), static_cast<size_t>(pathSize - 1));
    memcpy(dest, name.data(), n);
    dest[n] = '\0';
}

// An output file that is the source itself (a link to it, or the same file
// under a hard link) stops the run before it is emptied.
void refuseSourceAsOutput(const std::string& output, const std::string& source, uint64_t dev,
                          uint64_t ino) {
    uint64_t outDev, outIno;
    if (!fileSystem().identity(output, outDev, outIno) || outDev != dev || outIno != ino) return;
    fatalFileStop(output, (output + " is the same file as the source " + source + "\n").c_str(),
                  "same file as the source " + source);
}

// The object file and the listing must not be one file: the object would
// hold the listing's text. Checked before the listing is created (both
// exist) and again before the object file is (a link to a file not yet
// there leads to the listing once it is made); a listing this run made is
// removed again, through whichever name is the file itself.
void refuseListingAsObject(const std::string& object) {
    uint64_t objDev, objIno, listDev, listIno;
    if (listPath.empty() || !fileSystem().identity(object, objDev, objIno) ||
        !fileSystem().identity(listPath, listDev, listIno) || objDev != listDev || objIno != listIno)
        return;
    if (listFile) {
        listFile.reset();
        if (listingMade) fileSystem().removeFile(fileSystem().plainFile(listPath) ? listPath : object);
    }
    fatalFileStop(object, (object + " is the same file as " + listPath + "\n").c_str(),
                  "same file as the listing " + listPath);
}

// Include directives must not read what the run writes.
void noteOutput(const std::string& output) {
    uint64_t dev, ino;
    if (fileSystem().identity(output, dev, ino)) noteOutputFile(dev, ino);
}

// The first word is the program name (checked and stored in programName);
// a second word beginning with LIST opens the listing beside the source.
void takeNameAndListing(const std::vector<std::string>& args) {
    listFile.reset();
    if (args.empty()) return;
    // a name from the command line may be as long as a path the system opens
    if (args[0].size() > static_cast<size_t>(pathSize - 5))
        fatalFileStop(args[0], "Program name too long\n", "program name too long");
    storeName(programName, args[0]);
    if (args.size() < 2) return;
    static const char list[] = "LIST";
    for (int i = 0; i < 4; ++i) {
        char c = i < static_cast<int>(args[1].size()) ? args[1][i] : '\0';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != list[i]) return;
    }
    NameParts p = splitPath(programName);
    listPath = p.dir + p.base + ".lst";
    // neither output may be the source: checked before the listing empties anything
    std::string source = p.dir + p.base + ".src";
    uint64_t dev, ino;
    if (fileSystem().identity(source, dev, ino)) {
        refuseSourceAsOutput(listPath, source, dev, ino);
        refuseSourceAsOutput(p.base + ".pgm", source, dev, ino);
    }
    refuseListingAsObject(p.base + ".pgm");
    listingMade = !fileSystem().identity(listPath, dev, ino);
    listFile = fileSystem().createText(listPath);
    if (listFile) {
        noteOutput(listPath);
        return;
    }
    if (batchMode) {
        const char* reason = fileSystem().failureReason();
        conError((listPath + ":1: warning: could not open list file" + (reason ? std::string(": ") + reason : "") +
                  "\n").c_str());
    } else {
        conWrite(("Could not open list file " + listPath + "\n").c_str());
        listWarningShown = true;
    }
}

// The system's reason for a file that could not be opened, in batch mode.
std::string openFailure(const char* whenMissing) {
    const char* reason = fileSystem().failureReason();
    return reason ? std::string("could not open: ") + reason : std::string(whenMissing);
}

// The files of the run: the listing (asked for by the second word), the
// program name (from the prompt when there is no first word), the source
// and the object file.
void openFiles(const std::vector<std::string>& args) {
    if (!batchMode) console().clearScreen();
    takeNameAndListing(args);
    if (programName[0] == '\0') {
        if (!batchMode) console().moveTo(10, 10);
        conWrite("Enter program name: ");
        char line[programNameSize];
        if (console().readLine(line, programNameSize)) {
            size_t n = strlen(line);   // 0 when a NUL byte was typed first
            if (n > 0) line[n - 1] = '\0';   // the line end, or the 79th character
            storeName(programName, line);
        }
    }
    NameParts p = splitPath(programName);
    storeName(programName, p.dir + p.base + ".src");
    storeName(objectPath, p.base + ".pgm");
    sourceFile = fileSystem().openText(programName);
    if (!sourceFile) {
        std::string text = std::string("File ") + programName + " not found\n";
        fatalFileStop(programName, text.c_str(), openFailure("file not found"));
    }
    setSourceName(programName);
    uint64_t dev, ino;
    sourceFile->identity(dev, ino);
    refuseSourceAsOutput(objectPath, programName, dev, ino);
    if (listFile) refuseListingAsObject(objectPath);
    // a batch run that a signal ends leaves no object behind for make to trust
    if (batchMode) fileSystem().removeOnSignal(objectPath);
    objectFile = fileSystem().createBinary(objectPath);
    if (!objectFile) {
        std::string text = std::string("Could not open ") + objectPath + ".\n";
        fatalFileStop(objectPath, text.c_str(), openFailure("could not open"));
    }
    objectOwned = objectFile->ownFile();
    noteOutput(objectPath);
}

// The whole run once the options are taken: files, program, object,
// listing dumps.
void compileNamedProgram(const std::vector<std::string>& args) {
    if (!batchMode) console().beginDialogue();
    openFiles(args);
    if (!batchMode) {
        console().clearScreen();
        listWarningCleared = listWarningShown && console().clearsScreen();
    }
    // without progress dots, the batch-mode line ends at once, so that
    // diagnostics on standard error begin lines of their own
    conWrite("Compiling ");
    conWrite(programName);
    if (batchMode) conWrite("\n");
    nextSymbol();
    if (sym == progsy) {
        nextSymbol();
        if (sym == ident) {
            while (sym != semicolon && !atEndOfInput()) nextSymbol();
        } else {
            reportError(errIdentExpected);
        }
    } else {
        reportError(errProgramExpected);
    }
    emitWord(0);   // the entry address, set by the blocks
    compileBlock(setUnion(declStarters, statementStarters), false, mainLevel);
    if (sym != period) reportError(errPeriodExpected);
    emitOp(op_halt);
    endOfCode();
    conWrite(batchMode ? " (EOF)\n" : "\n (EOF)\n");
    bool failedBatch = batchMode && errorCount > 0;
    if (!failedBatch) writeObjectFile(objectPath);
    sourceFile.reset();
    objectFile.reset();
    if (failedBatch) {
        if (objectOwned) fileSystem().removeFile(objectPath);   // it no longer matches the source
        objectOwned = false;
    }
    if (listFile) {
        dumpArrayTable();
        dumpBlockTable();
        dumpIdTable(0, idTop);
        dumpStringTable();
        bool listed = listFile->finish();
        const char* reason = listFile->failureReason();   // the system's text, not the file's
        listFile.reset();
        if (!listed) fatalWriteError("lst", listPath, reason);
    }
}

void resetDriver() {
    programName[0] = '\0';
    objectPath[0] = '\0';
    listPath.clear();
    objectOwned = false;
    listingMade = false;
    listWarningCleared = false;
    listWarningShown = false;
    objectFile.reset();
}

} // namespace

void initCompiler() {
    resetDriver();
    resetReader();
    listAddressesOf(&codePos);
    resetErrors();
    initSymbolSets();
    resetScanner();
    resetTables();
    resetCode();
    resetParser();
    enterStandardIds();
}

void closeCompiler() {
    resetReader();
    objectFile.reset();
    releaseCode();
}

int runCompiler(const std::vector<std::string>& args, Console& con, FileSystem& fs) {
    PlatformBinding bound(&con, &fs);
    std::vector<std::string> words = args;
    batchMode = false;
    while (!words.empty() && words[0].size() > 1 && words[0][0] == '-') {
        // the option of every build first
        if (words[0] == "--batch" || words[0] == "-b") {
            batchMode = true;
            words.erase(words.begin());
            continue;
        }
        if (words[0] == "--help" || words[0] == "-h") {
            conWrite(usageText);
            return 0;
        }
        if (isExplainRequest(words[0])) return explainCommand(words);
        if (words[0] == "--version") {
            conPrintf("%s\n", pgmcVersion);
            return 0;
        }
        break;   // anything else is taken as the program name
    }
    // batch mode never waits, so it never asks for the name
    if (batchMode && (words.empty() || words[0].empty())) {
        conError("pgmc: batch mode needs a program name\nusage: pgmc [--batch] NAME [LIST]\n");
        batchMode = false;
        return 1;
    }
    initCompiler();
    int status = 0;
    try {
        compileNamedProgram(words);
        if (batchMode && errorCount > 0) status = 2;
    } catch (const FatalStop& stop) {
        status = stop.status;
        objectFile.reset();
        if (batchMode && objectOwned) fileSystem().removeFile(objectPath);
    }
    fileSystem().removeOnSignal("");
    if (listWarningCleared) {
        conEndLine();
        conWrite(("Could not open list file " + listPath + "\n").c_str());
    }
    if (compilerObserver) compilerObserver->runEnded();
    closeCompiler();
    batchMode = false;
    return status;
}

} // namespace pgmc
