// tests/windows/DialogTest.cpp: halvrin.exe in real windows: what the user sees, what each way of
// closing it does, and what it leaves on disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/AppDriver.h"
#include "testkit/LogOracle.h"
#include "tests/TestSupport.h"

// The real log the conversion cases use; set from the command line.
extern std::string g_logPath;

namespace {

namespace fs = std::filesystem;

const std::wstring kCompletion =
    L"Apllication finished! Файл для конвертации Tavu_to_Logger.adi готов! ";
const std::wstring kInputMissing = L"tavu2.adi not found. Apllication finished!";
const std::wstring kOutputUnwritable =
    L"Tavu_to_Logger.adi could not be written. Apllication finished!";
const std::wstring kInputUnreadable = L"tavu2.adi could not be read. Apllication finished!";
const std::wstring kAboutTitle = L"О проекте Halvrin";

// A folder with the real log in it as tavu2.adi, or with nothing.
struct Folder {
    explicit Folder(bool withLog) {
        if (withLog) {
            WriteBytes(Input(), ReadBytes(g_logPath));
        }
    }
    std::string Input() const { return dir / "tavu2.adi"; }
    std::string Output() const { return dir / "Tavu_to_Logger.adi"; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir;
};

// What the rule makes of the log, worked out by the independent oracle.
std::string ExpectedOutput() {
    return oracle::ConvertedFile(ReadBytes(g_logPath));
}

HWND Control(HWND dialog, int id) {
    return GetDlgItem(dialog, id);
}

void Click(HWND dialog, int id) {
    PostMessageW(Control(dialog, id), BM_CLICK, 0, 0);
}

// A key pressed while the dialog has the focus: the modal loop gives it to the focused control.
void PressKey(const AppDriver& app, WPARAM key) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = GetGUIThreadInfo(app.ThreadId(), &info) && info.hwndFocus != nullptr
                      ? info.hwndFocus
                      : Control(app.MainDialog(), IDOK);
    constexpr ULONG_PTR kReleased = 0xC0000001;  // repeat 1, was down, going up
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(kReleased));
}

// Checks a message box owned by the main dialog: its text, the default caption, an OK button
// only. Then presses OK.
void ExpectMessageAndConfirm(AppDriver& app, const std::wstring& text) {
    HWND box = app.WaitForOwnedDialog();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(MessageBoxText(box), text);
    EXPECT_EQ(WindowText(box), L"halvrin") << "the caption is the application's name";
    EXPECT_NE(Control(box, IDOK), nullptr);
    EXPECT_EQ(Control(box, IDCANCEL), nullptr);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Centred as the system centres a dialog that does not place itself: to the pixel, give or take
// the rounding of an odd difference.
void ExpectCentredOn(HWND window, const RECT& on, const char* what) {
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_LE(std::abs((rect.left + rect.right) - (on.left + on.right)), 1) << what;
    EXPECT_LE(std::abs((rect.top + rect.bottom) - (on.top + on.bottom)), 1) << what;
}

struct ControlRow {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    LONG style;
};

TEST(MainDialog, ShowsItsTitleAndControls) {
    Folder folder(false);
    AppDriver app(folder.dir.Path().string());
    HWND dialog = app.WaitForMainDialog();
    ASSERT_NE(dialog, nullptr) << app.State();

    EXPECT_EQ(WindowText(dialog), L"Korvane_Tavu2");
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    ExpectCentredOn(dialog, area, "the main dialog on the screen");
    // Live styles; the template's own are checked in the exe's resources. The progress bar
    // trades its WS_BORDER for WS_EX_STATICEDGE when it is created, on Windows as under Wine.
    const ControlRow rows[] = {
        {IDOK, L"Button", L"Start", 0x50010001},
        {IDCANCEL, L"Button", L"Cancel", 0x50010000},
        {1000, L"msctls_progress32", L"", 0x50800000 & ~WS_BORDER},
    };
    for (const ControlRow& row : rows) {
        HWND control = Control(dialog, row.id);
        ASSERT_NE(control, nullptr) << "control " << row.id;
        EXPECT_EQ(ClassName(control), row.className) << "control " << row.id;
        EXPECT_EQ(WindowText(control), row.text) << "control " << row.id;
        EXPECT_EQ(GetWindowLongW(control, GWL_STYLE), row.style) << "control " << row.id;
    }

    Click(dialog, IDCANCEL);
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_TRUE(folder.Names().empty());
}

void ExpectConvertedAndExited(AppDriver& app, const Folder& folder, const std::string& log) {
    HWND dialog = app.MainDialog();
    HWND box = app.WaitForOwnedDialog();
    ASSERT_NE(box, nullptr) << "no message box";
    // While the message is up, the bar shows the whole log done.
    HWND bar = Control(dialog, 1000);
    LRESULT lines = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
    EXPECT_GT(lines, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), lines);
    ExpectMessageAndConfirm(app, kCompletion);
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_EQ(ReadBytes(folder.Output()), ExpectedOutput());
    EXPECT_EQ(ReadBytes(folder.Input()), log);
}

// Each row is a way to press Start; all of them convert the log, show the bar full and end.
struct StartCase {
    const char* name;
    void (*press)(AppDriver& app);
};
void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.name;
}

const StartCase kStartCases[] = {
    {"click", [](AppDriver& app) { Click(app.MainDialog(), IDOK); }},
    {"Enter", [](AppDriver& app) { PressKey(app, VK_RETURN); }},
    {"click after minimise and restore",
     [](AppDriver& app) {
         HWND dialog = app.MainDialog();
         // The dialog has no minimise box: the shell minimises it ("Show desktop"), as here.
         // Under load Wine's desktop now and then drops the request, so it is repeated every
         // half second until the dialog is minimised; what the test checks comes after.
         int polls = 0;
         ASSERT_TRUE(WaitFor([&] {
             if (polls++ % 50 == 0) {
                 ShowWindowAsync(dialog, SW_MINIMIZE);
             }
             return IsIconic(dialog) != FALSE;
         }));
         PostMessageW(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
         ASSERT_TRUE(WaitFor([&] { return IsIconic(dialog) == FALSE; }));
         Click(dialog, IDOK);
     }},
};

class Starting : public testing::TestWithParam<StartCase> {};

TEST_P(Starting, ConvertsTheLogThenEnds) {
    Folder folder(true);
    std::string log = ReadBytes(folder.Input());
    AppDriver app(folder.dir.Path().string());
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();
    GetParam().press(app);
    ASSERT_FALSE(HasFatalFailure());
    ExpectConvertedAndExited(app, folder, log);
}

INSTANTIATE_TEST_SUITE_P(Ways, Starting, testing::ValuesIn(kStartCases), RowName());

struct CloseCase {
    const char* name;
    void (*close)(AppDriver& app);
};
void PrintTo(const CloseCase& row, std::ostream* out) {
    *out << row.name;
}

const CloseCase kCloseCases[] = {
    {"Esc", [](AppDriver& app) { PressKey(app, VK_ESCAPE); }},
    {"Cancel", [](AppDriver& app) { Click(app.MainDialog(), IDCANCEL); }},
    {"close box",
     [](AppDriver& app) { PostMessageW(app.MainDialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

class ClosingWithoutStart : public testing::TestWithParam<CloseCase> {};

TEST_P(ClosingWithoutStart, EndsTheProgramAndCreatesNothing) {
    Folder folder(true);
    AppDriver app(folder.dir.Path().string());
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();
    GetParam().close(app);
    EXPECT_EQ(app.WaitForExit(), 0);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"tavu2.adi"});
    EXPECT_EQ(ReadBytes(folder.Input()), ReadBytes(g_logPath));
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingWithoutStart, testing::ValuesIn(kCloseCases), RowName());

const std::string kPreviousOutput = "the previous good output\r\n";

// Another program holding one of the files open, as a running logger or exporter might.
struct Hold {
    const char* file;  // "input" or "output", or nullptr for none
    DWORD access;
    DWORD share;
};
constexpr Hold kNoHold{nullptr, 0, 0};

// Each row spoils the conversion in its own way; the user is told which file failed, the
// program ends, and nothing on disk is lost: the input and a previous output keep their bytes,
// and no temporary file stays.
struct FailureCase {
    const char* name;
    bool withLog;
    void (*arrange)(const Folder& folder);
    Hold hold;
    const std::wstring* message;
};
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

void WritePreviousOutput(const Folder& folder) {
    WriteBytes(folder.Output(), kPreviousOutput);
}

const FailureCase kFailureCases[] = {
    {"no input", false, [](const Folder&) {}, kNoHold, &kInputMissing},
    {"input being written by another program",
     true,
     &WritePreviousOutput,
     {"input", GENERIC_WRITE, FILE_SHARE_READ},
     &kInputUnreadable},
    {"input name taken by a folder", false,
     [](const Folder& folder) {
         fs::create_directory(folder.Input());
         WritePreviousOutput(folder);
     },
     kNoHold, &kInputUnreadable},
    {"output name taken by a folder", true,
     [](const Folder& folder) { fs::create_directory(folder.Output()); }, kNoHold,
     &kOutputUnwritable},
    {"output held open by another program, no sharing",
     true,
     &WritePreviousOutput,
     {"output", GENERIC_READ | GENERIC_WRITE, 0},
     &kOutputUnwritable},
    {"output held open by another program, sharing read and write",
     true,
     &WritePreviousOutput,
     {"output", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
     &kOutputUnwritable},
    {"output is a hard link to the input", true,
     [](const Folder& folder) {
         CreateHardLinkA(folder.Output().c_str(), folder.Input().c_str(), nullptr);
     },
     kNoHold, &kOutputUnwritable},
};

class StartFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(StartFailure, TellsWhichFileFailedAndLosesNothing) {
    const FailureCase& row = GetParam();
    Folder folder(row.withLog);
    row.arrange(folder);
    std::string outputBefore = ReadBytes(folder.Output());
    HANDLE held = INVALID_HANDLE_VALUE;
    if (row.hold.file != nullptr) {
        std::string path = row.hold.file == std::string("input") ? folder.Input() : folder.Output();
        held = CreateFileA(path.c_str(), row.hold.access, row.hold.share, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    std::vector<std::string> namesBefore = folder.Names();

    AppDriver app(folder.dir.Path().string());
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();
    Click(app.MainDialog(), IDOK);
    ExpectMessageAndConfirm(app, *row.message);
    EXPECT_EQ(app.WaitForExit(), 0);
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
    }

    EXPECT_EQ(folder.Names(), namesBefore) << "a file was created or removed";
    EXPECT_EQ(ReadBytes(folder.Output()), outputBefore) << "the output changed";
    if (row.withLog) {
        EXPECT_EQ(ReadBytes(folder.Input()), ReadBytes(g_logPath)) << "the input keeps its bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StartFailure, testing::ValuesIn(kFailureCases), RowName());

struct OwnedBoxes {
    HWND owner;
    int found;
};

BOOL CALLBACK CountOwnedBox(HWND window, LPARAM context) {
    auto* boxes = reinterpret_cast<OwnedBoxes*>(context);
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == boxes->owner &&
        ClassName(window) == L"#32770") {
        ++boxes->found;
    }
    return TRUE;
}

// The message boxes the main dialog owns that are on the screen now.
int MessageBoxesShown(const AppDriver& app) {
    OwnedBoxes boxes{app.MainDialog(), 0};
    EnumThreadWindows(app.ThreadId(), &CountOwnedBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes.found;
}

// What a user does while the run holds the dialog: the run is synchronous, so the input waits in
// the queue until the message box's own loop takes it.
struct DuringRunCase {
    const char* name;
    void (*act)(AppDriver& app);
};
void PrintTo(const DuringRunCase& row, std::ostream* out) {
    *out << row.name;
}

const DuringRunCase kDuringRunCases[] = {
    {"a second Start",
     [](AppDriver& app) {
         PostMessageW(app.MainDialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
     }},
    {"Enter pressed on the keyboard",
     [](AppDriver&) {
         INPUT keys[2] = {};
         keys[0].type = keys[1].type = INPUT_KEYBOARD;
         keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
         keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
         SendInput(2, keys, sizeof(INPUT));
     }},
};

class DuringTheRun : public testing::TestWithParam<DuringRunCase> {};

// One Start converts once, and its result stays up until it is read and confirmed.
TEST_P(DuringTheRun, InputNeitherRunsAgainNorDismissesTheResult) {
    Folder folder(true);
    std::string log = ReadBytes(folder.Input());
    AppDriver app(folder.dir.Path().string());
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();
    Click(app.MainDialog(), IDOK);
    GetParam().act(app);
    HWND box = app.WaitForOwnedDialog();
    ASSERT_NE(box, nullptr) << "no message box";
    // Long enough for queued input to reach the box and for a second run to show its own.
    Sleep(1500);
    EXPECT_TRUE(IsWindow(box)) << "the result was dismissed unread";
    EXPECT_EQ(MessageBoxesShown(app), 1) << "a second run was started";
    ExpectConvertedAndExited(app, folder, log);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DuringTheRun, testing::ValuesIn(kDuringRunCases), RowName());

// A user may rename the program, in any script: its message boxes carry that name as it is.
TEST(MainDialog, NamesItsMessageBoxesAfterItsFileName) {
    Folder folder(false);
    std::wstring renamed =
        WideFromAnsi(folder.dir / "") + L"\u0445\u0430\u043B\u0432\u0440\u0438\u043D.exe";
    ASSERT_TRUE(CopyFileW(WideFromAnsi(g_appPath).c_str(), renamed.c_str(), TRUE));
    AppDriver app(folder.dir.Path().string(), renamed);
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();
    Click(app.MainDialog(), IDOK);
    HWND box = app.WaitForOwnedDialog();
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(WindowText(box), L"\u0445\u0430\u043B\u0432\u0440\u0438\u043D");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(app.WaitForExit(), 0);
}

bool IsTemporaryName(const std::string& name) {
    return name.find(".halvrin-") != std::string::npos && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Ended from the task manager part-way through a long log: nothing can clean up after that, so
// the temporary file may stay, but the previous output is whole, never a cut copy.
TEST(MainDialog, KilledMidRunLeavesThePreviousOutputWhole) {
    Folder folder(false);
    std::string record =
        "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240101 <TIME_ON:6>120000 "
        "<TIME_OFF:6>121500 <BAND:3>20M <MODE:3>SSB <EOR>\r\n";
    std::string log;
    log.reserve(record.size() * 500000);
    for (int i = 0; i < 500000; ++i) {
        log += record;
    }
    WriteBytes(folder.Input(), log);
    WritePreviousOutput(folder);
    AppDriver app(folder.dir.Path().string());
    ASSERT_NE(app.WaitForMainDialog(), nullptr) << app.State();

    Click(app.MainDialog(), IDOK);
    auto temporaryFiles = [&] {
        std::vector<std::string> names = folder.Names();
        return std::count_if(names.begin(), names.end(), IsTemporaryName);
    };
    ASSERT_TRUE(WaitFor([&] { return temporaryFiles() > 0; })) << "the run never began its output";
    app.Kill();

    EXPECT_EQ(ReadBytes(folder.Output()), kPreviousOutput);
    EXPECT_EQ(folder.Names().size(), 3u) << "only the temporary file may be left";
    EXPECT_EQ(temporaryFiles(), 1);
}

class AboutBox : public testing::TestWithParam<WPARAM> {};

TEST_P(AboutBox, OpensFromTheSystemMenuCommandAndClosesBackToTheDialog) {
    Folder folder(false);
    AppDriver app(folder.dir.Path().string());
    HWND dialog = app.WaitForMainDialog();
    ASSERT_NE(dialog, nullptr) << app.State();

    PostMessageW(dialog, WM_SYSCOMMAND, GetParam(), 0);
    HWND about = app.WaitForOwnedDialog(kAboutTitle);
    ASSERT_NE(about, nullptr) << "no About box";
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        texts.push_back(WindowText(child));
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], L"Halvrin, версия 1.0");
    EXPECT_EQ(texts[2], L"Начало QSO = конец QSO");
    EXPECT_EQ(texts[3], L"ОК");
    EXPECT_EQ(GetWindowLongW(GetWindow(about, GW_CHILD), GWL_STYLE) & SS_TYPEMASK, SS_ICON);
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "the About box is modal";
    RECT owner;
    GetWindowRect(dialog, &owner);
    ExpectCentredOn(about, owner, "the About box over the main dialog");

    PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(app.WaitUntilClosed(about));
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(dialog) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(WindowText(dialog), L"Korvane_Tavu2");
    EXPECT_EQ(WindowText(Control(dialog, IDOK)), L"Start");

    Click(dialog, IDCANCEL);
    EXPECT_EQ(app.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, AboutBox, testing::Values(WPARAM{0x0010}, WPARAM{0x0013}));

}  // namespace
