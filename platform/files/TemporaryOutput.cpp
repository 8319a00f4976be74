// platform/files/TemporaryOutput.cpp: the temporary output's name and state in static storage,
// removed with one async-signal-safe call.
#include "platform/files/TemporaryOutput.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include "platform/files/Utf16.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace temporaryoutput {

namespace {

#ifdef _WIN32
using NameChar = wchar_t;
#else
using NameChar = char;
#endif

enum State : int { kNone = 0, kTemporary = 1, kInPlace = 2 };

constexpr std::size_t kLongestName = 8192;
NameChar g_name[kLongestName];
volatile std::sig_atomic_t g_state = kNone;

void SetState(State state) {
    // The name is whole before a handler may see the state that uses it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_state = state;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

#ifdef _WIN32
// The console handler runs on a thread of its own: it takes this before it looks at the state,
// and never lets it go.
struct Steps {
    Steps() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
} g_steps;
#else
sigset_t g_before;
#endif

void HoldStops() {
#ifdef _WIN32
    EnterCriticalSection(&g_steps.section);
#else
    sigset_t stops;
    sigemptyset(&stops);
    for (int stop : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, stop);
    }
    sigprocmask(SIG_BLOCK, &stops, &g_before);
#endif
}

}  // namespace

StopsHeld::StopsHeld() {
    HoldStops();
}

// A stop that came meanwhile is handled here, with the state already telling what happened.
StopsHeld::~StopsHeld() {
#ifdef _WIN32
    LeaveCriticalSection(&g_steps.section);
#else
    sigprocmask(SIG_SETMASK, &g_before, nullptr);
#endif
}

void HoldStopsForGood() {
    HoldStops();
}

void Set(const std::string& path) {
#ifdef _WIN32
    std::u16string name = Utf16FromUtf8(path);
#else
    const std::string& name = path;
#endif
    SetState(kNone);
    if (name.size() >= kLongestName) {
        return;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        g_name[i] = static_cast<NameChar>(name[i]);
    }
    g_name[name.size()] = 0;
    SetState(kTemporary);
}

void PutInPlace() {
    SetState(kInPlace);
}

void Clear() {
    SetState(kNone);
}

Found RemoveNow() {
#ifdef _WIN32
    EnterCriticalSection(&g_steps.section);
#endif
    switch (g_state) {
        case kTemporary:
            g_state = kNone;
#ifdef _WIN32
            DeleteFileW(g_name);
#else
            unlink(g_name);
#endif
            return Found::TemporaryRemoved;
        case kInPlace:
            return Found::OutputInPlace;
        default:
            return Found::Nothing;
    }
}

}  // namespace temporaryoutput
