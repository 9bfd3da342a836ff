#include "driver/compiler.h"

#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "driver/console.h"
#include "driver/dump.h"
#include "driver/errors.h"
#include "driver/observer.h"
#include "driver/reader.h"
#include "lexer/scanner.h"
#include "lexer/symsets.h"
#include "parser/parser.h"
#include "symtab/tables.h"

#include <cstring>

namespace pgmc {

const char* const pgmcVersion = "pgmc 1.0.0";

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
    "  -h, --help     show this text\n"
    "  --version      show the version\n";

std::string listPath;
bool objectCreated;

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

// The first word is the program name (checked and stored in programName);
// a second word beginning with LIST opens the listing beside the source.
void takeNameAndListing(const std::vector<std::string>& args) {
    listFile.reset();
    if (args.empty()) return;
    if (args[0].size() >= programNameSize) fatalStop("Program name too long\n");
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
    listFile = fileSystem().createText(listPath);
    if (listFile) return;
    if (batchMode)
        conError((listPath + ": warning: could not open list file\n").c_str());
    else
        conPrintf("Could not open list file %s\n", listPath.c_str());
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
        fatalStop(text.c_str());
    }
    setSourceName(programName);
    objectFile = fileSystem().createBinary(objectPath);
    if (!objectFile) {
        std::string text = std::string("Could not open ") + objectPath + ".\n";
        fatalStop(text.c_str());
    }
    objectCreated = true;
}

// The whole run once the options are taken: files, program, object,
// listing dumps.
void compileNamedProgram(const std::vector<std::string>& args) {
    openFiles(args);
    if (!batchMode) console().clearScreen();
    // without progress dots, the batch-mode line ends at once, so that
    // diagnostics on standard error begin lines of their own
    conPrintf(batchMode ? "Compiling %s\n" : "Compiling %s", programName);
    nextSymbol();
    if (sym == progsy) {
        nextSymbol();
        if (sym == ident) {
            while (sym != semicolon && !atEndOfInput()) nextSymbol();
        } else {
            reportError(2);
        }
    } else {
        reportError(3);
    }
    emitWord(0);   // the entry address, set by the blocks
    compileBlock(setUnion(declStarters, statementStarters), false, 1);
    if (sym != period) reportError(20);
    emitOp(op_halt);
    conWrite(batchMode ? " (EOF)\n" : "\n (EOF)\n");
    bool failedBatch = batchMode && errorCount > 0;
    if (!failedBatch) writeObjectFile();
    sourceFile.reset();
    objectFile.reset();
    if (failedBatch) {
        fileSystem().removeFile(objectPath);   // it no longer matches the source
        objectCreated = false;
    }
    if (listFile) {
        dumpArrayTable();
        dumpBlockTable();
        dumpIdTable(0, idTop);
        dumpStringTable();
        bool listed = listFile->finish();
        listFile.reset();
        if (!listed) fatalWriteError("lst");
    }
}

void resetDriver() {
    programName[0] = '\0';
    objectPath[0] = '\0';
    listPath.clear();
    objectCreated = false;
    objectFile.reset();
}

} // namespace

void initCompiler() {
    resetDriver();
    resetReader();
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
        if (words[0] == "--help" || words[0] == "-h") {
            conWrite(usageText);
            return 0;
        }
        if (words[0] == "--version") {
            conPrintf("%s\n", pgmcVersion);
            return 0;
        }
        if (words[0] == "--batch" || words[0] == "-b") {
            batchMode = true;
            words.erase(words.begin());
            continue;
        }
        break;   // anything else is taken as the program name
    }
    initCompiler();
    int status = 0;
    try {
        compileNamedProgram(words);
        if (batchMode && errorCount > 0) status = 2;
    } catch (const FatalStop& stop) {
        status = stop.status;
        objectFile.reset();
        if (batchMode && objectCreated) fileSystem().removeFile(objectPath);
    }
    if (compilerObserver) compilerObserver->runEnded();
    closeCompiler();
    batchMode = false;
    return status;
}

} // namespace pgmc
