// tests/windows/GuiTestMain.cpp: halvrin_gui_tests --app=HALVRIN_EXE --log=ADIF_LOG [gtest flags]
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "testkit/AppDriver.h"

std::string g_logPath;

namespace {

bool TakeOption(const std::string& argument, const std::string& name, std::string& value) {
    if (argument.rfind(name, 0) != 0) {
        return false;
    }
    value = WindowsPath(argument.substr(name.size()));
    return true;
}

// The program under test may belong to another build (the 32-bit release): without it, every
// test is skipped and says why.
class ProgramUnderTest : public testing::Environment {
  public:
    void SetUp() override {
        if (g_appPath.empty() || g_logPath.empty()) {
            FAIL() << "usage: halvrin_gui_tests --app=HALVRIN_EXE --log=ADIF_LOG";
        }
        if (GetFileAttributesA(g_appPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << g_appPath << " is not built";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!TakeOption(argument, "--app=", g_appPath) &&
            !TakeOption(argument, "--log=", g_logPath)) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 64;
        }
    }
    testing::AddGlobalTestEnvironment(new ProgramUnderTest);
    return RUN_ALL_TESTS();
}
