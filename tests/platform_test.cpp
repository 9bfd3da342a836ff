// The host's files in process: an open that gets descriptor 0 (standard
// input closed, as a library user may leave it) is an open like any other.
#include "platform/posix.h"
#include "tests/support/binary_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pgmc;

TEST(posixFiles, descriptorZeroIsAFile) {
    char work[] = "/tmp/pgmc-platform-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const std::string dir = work;
    test::writeFile(dir + "/IN.src", "PROGRAM P;\n");
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    PosixFileSystem files;
    bool read = false, text = false, binary = false;
    close(0);
    if (auto in = files.openText(dir + "/IN.src")) {
        char line[32];
        read = in->readLine(line, sizeof line) == 11 && std::string(line) == "PROGRAM P;\n";
    }
    close(0);   // closed again, for each open to get it
    if (auto out = files.createText(dir + "/OUT.lst")) {
        out->write("listed\n", 7);
        text = out->finish();
    }
    close(0);
    if (auto out = files.createBinary(dir + "/OUT.pgm")) {
        const uint8_t b[] = {1, 2, 3};
        binary = out->write(b, 3) == 3;
    }
    dup2(saved, 0);
    close(saved);
    EXPECT_TRUE(read);
    EXPECT_TRUE(text);
    EXPECT_TRUE(binary);
    EXPECT_EQ(test::readFile(dir + "/OUT.lst"), "listed\n");
    EXPECT_EQ(test::readFile(dir + "/OUT.pgm"), "\x01\x02\x03");
    for (const char* f : {"/IN.src", "/OUT.lst", "/OUT.pgm"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
}
