// The protocol's answers to everything a client may send, good or bad; the
// server never ends but by exit or the end of its input.
#include "tests/lsp/session.h"

#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace pgmc::lsp::test {
namespace {

const std::string uri = "file:///work/T.src";
// line 3 "  A := 1": A at characters 2..3
const std::string program = "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := 1\nEND.\n";

std::string framed(const std::string& body) { return frame(body); }

int errorCode(const json& reply) { return reply.contains("error") ? reply["error"]["code"].get<int>() : 0; }

// The server still answers: a hover on A.
void expectAlive(Session& s) {
    json r = s.hover(uri, 3, 2);
    ASSERT_TRUE(r.contains("result")) << r.dump();
    ASSERT_FALSE(r["result"].is_null());
    EXPECT_EQ(r["result"]["contents"]["value"], "VAR A: INTEGER\nlevel 1, frame offset 8");
}

class Protocol : public ::testing::Test {
protected:
    void SetUp() override {
        s.start();
        s.open(uri, program);
    }
    json last() const { return s.sent.empty() ? json() : s.sent.back(); }
    Session s;
};

TEST(Lifecycle, RequestsBeforeInitializeAreRefused) {
    Session s;
    json r = s.hover(uri, 0, 0);
    EXPECT_EQ(errorCode(r), serverNotInitialized);
    EXPECT_EQ(r["id"], 1);
    // a notification before initialize is dropped: nothing published
    s.open(uri, program);
    EXPECT_TRUE(s.sent.size() == 1);
    s.start();
    EXPECT_TRUE(s.hover(uri, 3, 2)["result"].is_null());   // the document was never opened
    EXPECT_EQ(errorCode(s.request("initialize", {{"capabilities", json::object()}})), invalidRequest);
}

TEST(Lifecycle, ShutdownThenExitEndsWithStatusZero) {
    Session s;
    s.start();
    json r = s.request("shutdown");
    EXPECT_TRUE(r.contains("result"));
    EXPECT_TRUE(r["result"].is_null());
    EXPECT_FALSE(s.server.finished());
    EXPECT_EQ(errorCode(s.hover(uri, 0, 0)), invalidRequest);   // nothing but exit now
    s.notify("exit");
    EXPECT_TRUE(s.server.finished());
    EXPECT_EQ(s.server.exitStatus(), 0);
}

TEST(Lifecycle, MethodsWithoutParamsTakeThemAbsentOrNull) {
    for (std::string params : {"", R"(,"params":null)", R"(,"params":{})"}) {
        Session s;
        s.start();
        s.receive(R"({"jsonrpc":"2.0","id":5,"method":"shutdown")" + params + "}");
        ASSERT_FALSE(s.sent.empty());
        EXPECT_EQ(s.sent.back(), json({{"jsonrpc", "2.0"}, {"id", 5}, {"result", nullptr}})) << params;
        s.receive(R"({"jsonrpc":"2.0","method":"exit")" + params + "}");
        EXPECT_TRUE(s.server.finished()) << params;
        EXPECT_EQ(s.server.exitStatus(), 0) << params;
    }
    // a method that reads its params refuses null ones
    Session s;
    s.start();
    s.receive(R"({"jsonrpc":"2.0","id":6,"method":"textDocument/hover","params":null})");
    EXPECT_EQ(errorCode(s.sent.back()), invalidParams);
}

TEST(Lifecycle, ExitWithoutShutdownEndsWithStatusOne) {
    Session s;
    s.start();
    s.notify("exit");
    EXPECT_TRUE(s.server.finished());
    EXPECT_EQ(s.server.exitStatus(), 1);
}

TEST(Lifecycle, TheEndOfInputEndsTheStream) {
    Session s;
    // a message cut short by the end of input is not read
    EXPECT_TRUE(s.stream(framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                         "Content-Length: 50\r\n\r\n{\"jsonrpc\""));
    EXPECT_EQ(s.sent.size(), 1u);
    EXPECT_FALSE(s.server.finished());
    EXPECT_TRUE(s.stream(""));
}

TEST_F(Protocol, MalformedJsonIsAParseError) {
    for (std::string body : {"{", "{\"jsonrpc\":\"2.0\",\"id\":1,", "not json", "", "\xff\xfe{}"}) {
        s.receive(body);
        EXPECT_EQ(errorCode(last()), parseError) << body;
        EXPECT_TRUE(last()["id"].is_null());
    }
    expectAlive(s);
}

TEST_F(Protocol, MessagesThatAreNoRequestsAreInvalid) {
    struct Case {
        std::string body;
        json id;
    } cases[] = {
        {"[1, 2]", nullptr},
        {"42", nullptr},
        {R"({"jsonrpc":"2.0","id":7})", 7},
        {R"({"jsonrpc":"2.0","id":8,"method":5})", 8},
        {R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})", nullptr},
    };
    for (const Case& c : cases) {
        s.receive(c.body);
        EXPECT_EQ(errorCode(last()), invalidRequest) << c.body;
        EXPECT_EQ(last()["id"], c.id) << c.body;
    }
    // a response from the client is taken quietly
    size_t before = s.sent.size();
    s.receive(R"({"jsonrpc":"2.0","id":3,"result":null})");
    EXPECT_EQ(s.sent.size(), before);
    expectAlive(s);
}

TEST_F(Protocol, UnknownMethodsAreNotFound) {
    json r = s.request("textDocument/onTypeFormatting", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(errorCode(r), methodNotFound);
    // string ids are echoed as they came
    s.receive(R"({"jsonrpc":"2.0","id":"abc","method":"no/such"})");
    EXPECT_EQ(last()["id"], "abc");
    EXPECT_EQ(errorCode(last()), methodNotFound);
    // unknown notifications get no answer
    size_t before = s.sent.size();
    s.notify("$/cancelRequest", {{"id", 1}});
    s.notify("workspace/didChangeConfiguration", {{"settings", nullptr}});
    EXPECT_EQ(s.sent.size(), before);
    expectAlive(s);
}

TEST_F(Protocol, BadParamsAreInvalidParams) {
    EXPECT_EQ(errorCode(s.request("textDocument/hover", json::object())), invalidParams);
    EXPECT_EQ(errorCode(s.request("textDocument/hover", {{"textDocument", {{"uri", 5}}}})), invalidParams);
    EXPECT_EQ(errorCode(s.at("textDocument/hover", uri, -1, 0)), invalidParams);
    EXPECT_EQ(errorCode(s.request("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                         {"position", {{"line", "3"}, {"character", 0}}}})),
              invalidParams);
    EXPECT_EQ(errorCode(s.request("textDocument/definition", {{"textDocument", {{"uri", uri}}},
                                                              {"position", {{"line", 1e12}, {"character", 0}}}})),
              invalidParams);
    s.receive(R"({"jsonrpc":"2.0","id":99,"method":"textDocument/hover","params":17})");
    EXPECT_EQ(errorCode(last()), invalidParams);
    // a bad notification is dropped
    size_t before = s.sent.size();
    s.notify("textDocument/didOpen", {{"textDocument", {{"uri", 1}}}});
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}}}, {"contentChanges", 3}});
    // watched files without their list of changes, or with no list
    s.notify("workspace/didChangeWatchedFiles", json::object());
    s.notify("workspace/didChangeWatchedFiles", {{"changes", 3}});
    EXPECT_EQ(s.sent.size(), before);
    expectAlive(s);
}

TEST_F(Protocol, PositionsOutsideTheDocument) {
    // beyond the last line: no answer; beyond a line's end: its end
    EXPECT_TRUE(s.hover(uri, 500, 0)["result"].is_null());
    EXPECT_TRUE(s.at("textDocument/definition", uri, 6, 0)["result"].is_null());
    EXPECT_EQ(s.at("textDocument/references", uri, 500, 0)["result"], json::array());
    EXPECT_TRUE(s.at("textDocument/completion", uri, 500, 0)["result"].is_null());
    // line 1 "VAR A: INTEGER;" ends with ";": nothing there
    EXPECT_TRUE(s.hover(uri, 1, 100000)["result"].is_null());
    // line 3 "  A := 1" ends with the number; "VAR A" (line 1) at 4 clamps nothing
    EXPECT_EQ(s.hover(uri, 1, 5)["result"]["contents"]["value"], "VAR A: INTEGER\nlevel 1, frame offset 8");
    // an unknown document
    EXPECT_TRUE(s.hover("file:///elsewhere.src", 0, 0)["result"].is_null());
    EXPECT_EQ(s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", "untitled:1"}}}})["result"],
              json::array());
}

TEST_F(Protocol, AMegabyteDocumentOrLine) {
    // a megabyte of comment lines, then a megabyte on one line
    std::string lines = "PROGRAM P;\nVAR A: INTEGER;\n";
    while (lines.size() < (1u << 20)) lines += "{ a comment line of some length, again and again }\n";
    s.change(uri, lines + "BEGIN\n  A := B\nEND.\n");
    json d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    size_t errorLine = std::count(lines.begin(), lines.end(), '\n') + 1;
    EXPECT_EQ(d[0]["range"]["start"]["line"], errorLine);
    EXPECT_EQ(d[0]["range"]["start"]["character"], 7);
    std::string one = "PROGRAM P; VAR A: INTEGER; BEGIN {" + std::string(1u << 20, 'x') + "} A := B END.";
    s.change(uri, one);
    d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    // B after "} A := ": 34 + 2^20 + 7 bytes into the line
    EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 0}, {"character", 34 + (1 << 20) + 7}}));
    EXPECT_EQ(s.hover(uri, 0, 34 + (1 << 20) + 2)["result"]["contents"]["value"],
              "VAR A: INTEGER\nlevel 1, frame offset 8");
    s.change(uri, program);
    expectAlive(s);
}

TEST_F(Protocol, AMegabyteLineOfErrors) {
    // "X; " 350000 times: an undeclared name every three characters; the
    // first 1000 reports are kept, each at its X (the first at character 17),
    // across the 239-character pieces the compiler reads the line in
    std::string line = "PROGRAM P; BEGIN ";
    for (int i = 0; i < 350000; ++i) line += "X; ";
    s.change(uri, line + "END.");
    json d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), maxProblems);
    EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 0}, {"character", 17}}));
    EXPECT_EQ(d[1]["range"]["start"], (json{{"line", 0}, {"character", 17 + 3}}));
    EXPECT_EQ(d[60]["range"]["start"], (json{{"line", 0}, {"character", 17 + 3 * 60}}));
    EXPECT_EQ(d[999]["range"]["start"], (json{{"line", 0}, {"character", 17 + 3 * 999}}));
    EXPECT_EQ(d[999]["range"]["start"]["line"], 0);
    EXPECT_EQ(s.server.analysisFor(uri)->problemsNotKept, 350000 - 1000);
    s.change(uri, program);
    expectAlive(s);
}

TEST_F(Protocol, BinaryBytesAndNul) {
    std::string bytes = "PROGRAM P;\nVAR A: INTEGER;\n{";
    for (int c = 0; c < 256; ++c)
        if (c != '}') bytes += static_cast<char>(c);
    bytes += "}\nBEGIN\n  A := 1\nEND.\n";
    // raw bytes that are no UTF-8 cannot be JSON text: a parse error
    s.receive(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
              R"("},"contentChanges":[{"text":")" + std::string("\x80\xff\x00", 3) + "\"}]}}");
    EXPECT_EQ(errorCode(last()), parseError);
    // the same bytes as characters U+0000 .. U+00FF
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    s.change(uri, text);
    EXPECT_TRUE(s.diagnostics(uri).is_array());
    // a NUL in a statement line: the compiler reads the line up to it
    s.change(uri, std::string("PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := 1\0 junk\nEND.\n", 46));
    EXPECT_TRUE(s.diagnostics(uri).is_array());
    s.change(uri, program);
    expectAlive(s);
}

TEST_F(Protocol, ABurstOfChangesIsAnalysedOnceForItsNewestText) {
    // 50 changes come at once (no pause between them): the hover after them
    // is answered from the last text, and only that text is compiled
    long before = s.server.analysesRun();
    for (int i = 1; i <= 50; ++i) {
        std::string text = "PROGRAM P;\nVAR A" + std::to_string(i) + ": INTEGER;\nBEGIN\nEND.\n";
        s.receive(json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didChange"},
                       {"params", {{"textDocument", {{"uri", uri}, {"version", i + 1}}},
                                   {"contentChanges", json::array({{{"text", text}}})}}}}
                      .dump());
    }
    EXPECT_EQ(s.server.analysesRun(), before);
    json r = s.hover(uri, 1, 5);
    EXPECT_EQ(r["result"]["contents"]["value"], "VAR A50: INTEGER\nlevel 1, frame offset 8");
    EXPECT_EQ(s.server.analysesRun(), before + 1);
    // its diagnostics were published before the answer
    EXPECT_EQ(s.sent[s.sent.size() - 2]["method"], "textDocument/publishDiagnostics");
    // a pause in the messages compiles what is waiting, and nothing more
    s.receive(json{{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params", {{"textDocument", {{"uri", uri}, {"version", 99}}},
                               {"contentChanges", json::array({{{"text", program}}})}}}}
                  .dump());
    s.server.idle();
    s.server.idle();
    EXPECT_EQ(s.server.analysesRun(), before + 2);
    expectAlive(s);
}

TEST_F(Protocol, IncrementalChangesAreAppliedToo) {
    // replace "1" (line 3, characters 7..8) by "B"
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", 3}}},
              {"contentChanges", json::array({{{"range", {{"start", {{"line", 3}, {"character", 7}}},
                                                           {"end", {{"line", 3}, {"character", 8}}}}},
                                               {"text", "B"}}})}});
    json d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], 33);
    EXPECT_EQ(d[0]["range"]["start"], (json{{"line", 3}, {"character", 7}}));
    // a range from the line after the last (the text has 6: 0 .. 4 and the
    // empty one after the final line end) appends: "X" after "END.\n"
    // leaves the program text as it was and the error where it was
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", 4}}},
              {"contentChanges", json::array({{{"range", {{"start", {{"line", 6}, {"character", 0}}},
                                                           {"end", {{"line", 6}, {"character", 0}}}}},
                                               {"text", "{ after }"}}})}});
    d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], 33);
}

TEST_F(Protocol, CloseClearsTheDiagnostics) {
    s.change(uri, "PROGRAM P;\nBEGIN\n  A := 1\nEND.\n");
    EXPECT_FALSE(s.diagnostics(uri).empty());
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(s.diagnostics(uri), json::array());
    EXPECT_TRUE(s.hover(uri, 2, 2)["result"].is_null());
}

TEST(Framing, HeadersAndBodies) {
    Session s;
    std::string init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
    std::string shutdown = R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})";
    std::string input =
        // a Content-Type header and a lower-case name are fine
        "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: " +
        std::to_string(init.size()) + "\r\n\r\n" + init +
        // no Content-Length at all
        "X-Other: 1\r\n\r\n" +
        // a length that is no number
        "Content-Length: twelve\r\n\r\n" +
        // a header line without a colon, then a usable message
        "garbage\r\n\r\n" + framed(shutdown) +
        // LF alone ends header lines too
        "Content-Length: 33\n\n" + R"({"jsonrpc":"2.0","method":"exit"})";
    EXPECT_FALSE(s.stream(input));   // ended by exit
    ASSERT_EQ(s.sent.size(), 5u);
    EXPECT_EQ(s.sent[0]["id"], 1);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(errorCode(s.sent[static_cast<size_t>(i)]), parseError) << i;
    EXPECT_EQ(s.sent[4]["id"], 2);
    EXPECT_EQ(s.server.exitStatus(), 0);
}

TEST(Framing, ABadHeaderLineBesideAContentLengthSkipsTheBody) {
    // the body is read (and refused) by its length, so the message after
    // it is found
    Session s;
    std::string body = R"({"jsonrpc":"2.0","id":7,"method":"initialize","params":{}})";
    std::string input = "no colon here\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
                        framed(R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{}})");
    EXPECT_TRUE(s.stream(input));
    ASSERT_EQ(s.sent.size(), 2u);
    EXPECT_EQ(errorCode(s.sent[0]), parseError);
    EXPECT_EQ(s.sent[1]["id"], 8);
}

TEST(Framing, AnOverlongMessageIsSkipped) {
    Session s;
    // with a limit of 1000 bytes: 1001 are skipped, the next message is read
    std::string input = "Content-Length: 1001\r\n\r\n" + std::string(1001, ' ') +
                        framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    EXPECT_TRUE(s.stream(input, 1000));
    ASSERT_EQ(s.sent.size(), 2u);
    EXPECT_EQ(errorCode(s.sent[0]), parseError);
    EXPECT_EQ(s.sent[1]["id"], 1);
}

// A stream that hands out one character at a time and counts them: what a
// pipe gives a reader that asks for more than has come.
class Trickle : public std::streambuf {
public:
    explicit Trickle(std::string text) : data(std::move(text)) {}
    size_t taken = 0;

protected:
    int underflow() override {
        if (taken >= data.size()) return traits_type::eof();
        ch = data[taken++];
        setg(&ch, &ch, &ch + 1);
        return traits_type::to_int_type(ch);
    }

private:
    std::string data;
    char ch = 0;
};

TEST(Framing, AnOverlongMessageIsAnsweredBeforeTheNextComes) {
    // not a character of the next message is asked for before the refusal:
    // on a pipe the next message may be long in coming
    std::string overlong = "Content-Length: 20\r\n\r\n" + std::string(20, 'x');
    Trickle in(overlong + framed("{}"));
    std::istream stream(&in);
    MessageReader reader(stream, 10);
    std::string body, problem;
    EXPECT_EQ(reader.next(body, problem), MessageReader::malformed);
    EXPECT_EQ(problem, "message too long");
    EXPECT_EQ(in.taken, overlong.size());
    EXPECT_EQ(reader.next(body, problem), MessageReader::message);
    EXPECT_EQ(body, "{}");
}

TEST(Framing, FramesCarryTheBodysLengthInBytes) {
    EXPECT_EQ(frame("{\"a\":\"\xc3\xa9\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"\xc3\xa9\"}");
}

TEST(Memory, StaysFlatAcrossThousandsOfChanges) {
    Session s;
    s.start();
    std::string a = program, b = "PROGRAM P;\nVAR A, C: INTEGER;\nBEGIN\n  A := C + X\nEND.\n";
    s.open(uri, a);
    auto inUse = [] { return mallinfo2().uordblks; };
    for (int i = 0; i < 200; ++i) s.change(uri, i % 2 ? a : b);
    s.sent.clear();
    size_t warm = inUse();
    if (warm == 0) GTEST_SKIP() << "no heap figures from this allocator";
    for (int i = 0; i < 3000; ++i) {
        s.change(uri, i % 2 ? a : b);
        s.hover(uri, 3, 2);
        s.sent.clear();
    }
    // nothing of a run stays behind but the last record
    EXPECT_LT(inUse(), warm + 64 * 1024) << "from " << warm;
}

} // namespace
} // namespace pgmc::lsp::test
