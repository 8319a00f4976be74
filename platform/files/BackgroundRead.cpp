// platform/files/BackgroundRead.cpp: the reading thread, over Win32 threads and events on Windows
// (the 32-bit release has no C++ threads) and the standard library's threads elsewhere.
#include "platform/files/BackgroundRead.h"

#include <atomic>
#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace {

// A chunk is read, or worked on, in well under this: the other side's answer is usually waited
// for by watching, since putting a thread to sleep and waking it again costs tens of
// microseconds on a virtual machine, as much as reading a chunk.
constexpr std::chrono::microseconds kWatchFor{200};

void PauseProcessor() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

void LetOthersRun();

// Watches `flag` for a while: a few turns at full speed, then giving the processor to any other
// thread that wants it between looks. Only worth it where the other thread can run meanwhile.
bool WatchFor(const std::atomic<bool>& flag, bool worthWatching) {
    constexpr unsigned kFastTurns = 64;
    if (!worthWatching) {
        return flag.load();
    }
    const auto until = std::chrono::steady_clock::now() + kWatchFor;
    for (unsigned turn = 1; !flag.load(std::memory_order_acquire); ++turn) {
        if (turn < kFastTurns) {
            PauseProcessor();
            continue;
        }
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        LetOthersRun();
    }
    return true;
}

// What the caller asks of the thread and what the thread answers. Each side touches it only
// after the other's signal.
struct Request {
    sysfile::Handle file = sysfile::kNoHandle;
    char* into = nullptr;
    std::size_t size = 0;
    long got = 0;
    sysfile::Error error;

    // The error belongs to the thread that read, so it is taken there.
    void Perform() {
        got = sysfile::ReadSome(file, into, size);
        error = got < 0 ? sysfile::LastError() : sysfile::Error{};
    }
};

#ifdef _WIN32

void LetOthersRun() {
    SwitchToThread();
}

bool MoreThanOneProcessor() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 1;
}

// One thread raises it, the other waits for it. The event is set only for a waiter that has gone
// to sleep: each raise and each sleep first announces itself, then looks at the other's flag, so
// one of the two always sees the other.
class Signal {
  public:
    explicit Signal(bool watch)
        : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_watch(watch) {}
    ~Signal() {
        if (m_event != nullptr) {
            CloseHandle(m_event);
        }
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    bool Usable() const { return m_event != nullptr; }
    void Raise() {
        m_raised.store(true);
        if (m_sleeping.load()) {
            SetEvent(m_event);
        }
    }
    // Returns once raised, and lowers it again.
    void Wait() {
        if (!WatchFor(m_raised, m_watch)) {
            m_sleeping.store(true);
            // A set event may be left from a raise the watching saw: look again after waking.
            while (!m_raised.load()) {
                WaitForSingleObject(m_event, INFINITE);
            }
            m_sleeping.store(false);
        }
        m_raised.store(false);
    }

  private:
    HANDLE m_event;
    const bool m_watch;
    std::atomic<bool> m_raised{false};
    std::atomic<bool> m_sleeping{false};
};

class Thread {
  public:
    // Starts serving `body`; none when it is null.
    template <typename Body>
    explicit Thread(Body* body)
        // The thread makes no C runtime call, so CreateThread serves.
        : m_thread(body != nullptr ? CreateThread(nullptr, 0, &Thread::Run<Body>, body, 0, nullptr)
                                   : nullptr) {}
    bool Started() const { return m_thread != nullptr; }
    void Join() {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }

  private:
    template <typename Body>
    static DWORD WINAPI Run(void* body) {
        static_cast<Body*>(body)->Serve();
        return 0;
    }
    HANDLE m_thread;
};

#else

void LetOthersRun() {
    std::this_thread::yield();
}

bool MoreThanOneProcessor() {
    return std::thread::hardware_concurrency() > 1;
}

class Signal {
  public:
    explicit Signal(bool watch) : m_watch(watch) {}
    bool Usable() const { return true; }
    void Raise() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_raised.store(true);
        }
        m_changed.notify_one();
    }
    // Returns once raised, and lowers it again.
    void Wait() {
        if (!WatchFor(m_raised, m_watch)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_raised.load(); });
        }
        m_raised.store(false);
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const bool m_watch;
    std::atomic<bool> m_raised{false};
};

class Thread {
  public:
    // Starts serving `body`; none when it is null.
    template <typename Body>
    explicit Thread(Body* body) {
        if (body == nullptr) {
            return;
        }
        try {
            m_thread = std::thread([body] { body->Serve(); });
        } catch (const std::system_error&) {
            // No thread to be had: Started() says so.
        }
    }
    bool Started() const { return m_thread.joinable(); }
    void Join() { m_thread.join(); }

  private:
    std::thread m_thread;
};

#endif

}  // namespace

struct BackgroundRead::Worker {
    Request request;
    const bool watch = MoreThanOneProcessor();
    Signal requested{watch};
    Signal done{watch};
    std::atomic<bool> quit{false};
    Thread thread;  // last: it starts serving at once

    Worker() : thread(requested.Usable() && done.Usable() ? this : nullptr) {}
    ~Worker() {
        if (thread.Started()) {
            quit.store(true);
            requested.Raise();
            thread.Join();
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Serve() {
        for (;;) {
            requested.Wait();
            if (quit.load()) {
                return;
            }
            request.Perform();
            done.Raise();
        }
    }
};

BackgroundRead::BackgroundRead() : m_worker(new Worker) {}

BackgroundRead::~BackgroundRead() {
    if (m_pending) {
        sysfile::Error ignored;
        Finish(ignored);
    }
}

bool BackgroundRead::Running() const {
    return m_worker->thread.Started();
}

void BackgroundRead::Start(sysfile::Handle file, char* into, std::size_t size) {
    Request& request = m_worker->request;
    request.file = file;
    request.into = into;
    request.size = size;
    m_pending = true;
    m_worker->requested.Raise();
}

long BackgroundRead::Finish(sysfile::Error& error) {
    m_worker->done.Wait();
    m_pending = false;
    error = m_worker->request.error;
    return m_worker->request.got;
}
