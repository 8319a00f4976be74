// platform/files/BackgroundRead.h: one read at a time on a thread of its own, so the next part of
// a file is read while the part before it is worked on.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/files/SystemFile.h"

class BackgroundRead {
  public:
    // Starts the thread; Running() says whether the system gave one.
    BackgroundRead();
    // Waits for a read under way, then ends the thread.
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    bool Running() const;
    // Starts reading up to `size` bytes of `file` into `into`, which stay untouched by the caller
    // until Finish. Only while Running() and no read is under way.
    void Start(sysfile::Handle file, char* into, std::size_t size);
    // Waits for the pending read: what sysfile::ReadSome gave, with `error` set when that is -1.
    long Finish(sysfile::Error& error);

  private:
    struct Worker;  // the system's thread and the signals between it and the caller
    std::unique_ptr<Worker> m_worker;
    bool m_pending = false;
};
