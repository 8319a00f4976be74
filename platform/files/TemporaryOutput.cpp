// platform/files/TemporaryOutput.cpp: the temporary output's name in static storage, removed
// with one async-signal-safe call.
#include "platform/files/TemporaryOutput.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include "platform/files/Utf16.h"
#else
#include <unistd.h>
#endif

namespace temporaryoutput {

namespace {

#ifdef _WIN32
using NameChar = wchar_t;
#else
using NameChar = char;
#endif

constexpr std::size_t kLongestName = 8192;
NameChar g_name[kLongestName];
volatile std::sig_atomic_t g_kept = 0;

}  // namespace

void Set(const std::string& path) {
    Clear();
#ifdef _WIN32
    std::u16string name = Utf16FromUtf8(path);
#else
    const std::string& name = path;
#endif
    if (name.size() >= kLongestName) {
        return;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        g_name[i] = static_cast<NameChar>(name[i]);
    }
    g_name[name.size()] = 0;
    // The name is whole before a handler may see it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_kept = 1;
}

void Clear() {
    g_kept = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void RemoveNow() {
    if (g_kept == 0) {
        return;
    }
    g_kept = 0;
#ifdef _WIN32
    DeleteFileW(g_name);
#else
    unlink(g_name);
#endif
}

}  // namespace temporaryoutput
