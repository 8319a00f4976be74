// platform/files/COutputFile.cpp: buffered CR LF line output, under a temporary name until it
// is complete.
#include "platform/files/COutputFile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/files/TemporaryOutput.h"

namespace {

// Lines that fit in the 256 KiB left in the buffer are copied into it; Write sends a run of at
// least half of it (128 KiB) straight to the file when the buffer is empty.
constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kNameAttempts = 100;

// Six letters and digits, different for each call. Not secret: the name is created exclusively,
// so a name already taken only costs another try.
std::string UniqueSuffix() {
    // Static, so it is shared by every call; its address and its count are mixed with the clock,
    // so two calls in the same clock tick still differ.
    static std::uint64_t calls = 0;
    std::uint64_t mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&calls) ^ (++calls * 0x9E3779B97F4A7C15u);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        // Each of the six steps advances a 64-bit linear congruential state and takes its high
        // bits modulo 36 to pick one of the 36 letters and digits.
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        suffix += "abcdefghijklmnopqrstuvwxyz0123456789"[(mix >> 33) % 36];
    }
    return suffix;
}

}  // namespace

// An output never committed is dropped: the handle is closed without flushing and any temporary
// file is removed.
COutputFile::~COutputFile() {
    Discard();
}

COutputFile::CreateResult COutputFile::Create(const std::string& fileName,
                                              const sysfile::Info& input) {
    // Any earlier output is dropped, and the recorded temporary name cleared, before a new target
    // is looked at.
    Discard();
    temporaryoutput::Clear();
    // Links are followed, so the file they lead to is the one replaced rather than the link
    // itself.
    std::string target = sysfile::FollowLinks(fileName);
    sysfile::Info existing;
    if (!sysfile::InfoOfPath(target, existing)) {
        return Refused(sysfile::LastError());
    }
    switch (existing.kind) {
        case sysfile::Kind::Missing:
            return CreateTemporary(target, existing);
        case sysfile::Kind::Regular:
            // Nothing is opened over the input: IsTheInput when the identities are equal,
            // MaybeTheInput when they only might be.
            if (sysfile::MayBeTheSameFile(existing, input)) {
                return existing.identity == input.identity ? CreateResult::IsTheInput
                                                           : CreateResult::MaybeTheInput;
            }
            // A file made read-only is not replaced behind its owner's back.
            if (!sysfile::MayWrite(target)) {
                return Refused(sysfile::AccessDeniedError());
            }
            return CreateTemporary(target, existing);
        case sysfile::Kind::Directory:
            return Refused(sysfile::IsADirectoryError());
        default:
            // Any other kind of path is opened and written where it is, with no temporary file and
            // no rename at Commit.
            return OpenDirectly(target);
    }
}

COutputFile::CreateResult COutputFile::AttachStandardOutput(const sysfile::Info& input) {
    Discard();
    sysfile::Info output;
    if (!sysfile::InfoOf(sysfile::StandardOutput(), output)) {
        return Refused(sysfile::LastError());
    }
    if (sysfile::MayBeTheSameFile(output, input)) {
        return output.identity == input.identity ? CreateResult::IsTheInput
                                                 : CreateResult::MaybeTheInput;
    }
    // Not owned, so Close flushes standard output but never closes it.
    Attach(sysfile::StandardOutput(), false);
    return CreateResult::Created;
}

COutputFile::CreateResult COutputFile::CreateTemporary(const std::string& target,
                                                       const sysfile::Info& existing) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // The name is the target's path plus a suffix, so the temporary file lies beside the file
        // it will replace.
        std::string name = target + ".halvrin-" + UniqueSuffix() + ".tmp";
        sysfile::Handle file;
        {
            // A stop between creating the file and keeping its name would leave it behind.
            temporaryoutput::StopsHeld held;
            file = sysfile::CreateNew(name);
            if (file != sysfile::kNoHandle) {
                temporaryoutput::Set(name);
            }
        }
        if (file != sysfile::kNoHandle) {
            m_temporary = name;
            m_target = target;
            m_replaced = existing;
            Attach(file, true);
            return CreateResult::Created;
        }
        // Only a name already taken earns another try; any other error, or 100 taken names, ends
        // in Failed with the last error.
        if (!sysfile::IsAlreadyThere(sysfile::LastError())) {
            break;
        }
    }
    return Refused(sysfile::LastError());
}

COutputFile::CreateResult COutputFile::OpenDirectly(const std::string& target) {
    sysfile::Handle file = sysfile::OpenExistingForWriting(target);
    if (file == sysfile::kNoHandle) {
        return Refused(sysfile::LastError());
    }
    Attach(file, true);
    return CreateResult::Created;
}

COutputFile::CreateResult COutputFile::Refused(sysfile::Error error) {
    m_lastError = error;
    return CreateResult::Failed;
}

// The failure state and error are reset; the buffer is allocated once and kept until ForgetHandle
// releases it.
void COutputFile::Attach(sysfile::Handle file, bool owned) {
    m_file = file;
    m_ownsFile = owned;
    m_failed = false;
    m_folderNotSynced = false;
    m_lastError = {};
    if (!m_buffer) {
        m_buffer.reset(new char[kBufferSize]);
    }
    m_used = 0;
}

// Only the first error is kept; returning false lets callers write `WriteAll(...) || Failed()`.
bool COutputFile::Failed() {
    if (!m_failed) {
        m_failed = true;
        m_lastError = sysfile::LastError();
    }
    return false;
}

bool COutputFile::FlushBuffer() {
    if (m_used == 0) {
        return true;
    }
    std::size_t size = m_used;
    // Emptied before the write, so bytes are never sent twice; after a failure m_failed stops
    // every later write anyway.
    m_used = 0;
    return sysfile::WriteAll(m_file, m_buffer.get(), size) || Failed();
}

bool COutputFile::Write(std::string_view bytes) {
    if (m_file == sysfile::kNoHandle || m_failed) {
        return false;
    }
    if (bytes.size() > kBufferSize - m_used) {
        if (!FlushBuffer()) {
            return false;
        }
    }
    // A run of many lines goes out where it lies, rather than through a copy.
    if (m_used == 0 && bytes.size() >= kBufferSize / 2) {
        return sysfile::WriteAll(m_file, bytes.data(), bytes.size()) || Failed();
    }
    std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return true;
}

bool COutputFile::WriteLine(std::string_view line) {
    if (m_file == sysfile::kNoHandle || m_failed) {
        return false;
    }
    if (line.size() + kLineEnd.size() <= kBufferSize - m_used) {
        // The usual short line: one copy, the line end stored in place.
        char* end = std::copy(line.begin(), line.end(), m_buffer.get() + m_used);
        std::copy(kLineEnd.begin(), kLineEnd.end(), end);
        m_used += line.size() + kLineEnd.size();
        return true;
    }
    // A line too long for the space left goes through Write twice, which may flush the buffer or
    // bypass it.
    return Write(line) && Write(kLineEnd);
}

bool COutputFile::Close() {
    if (m_file == sysfile::kNoHandle) {
        return !m_failed;
    }
    // Only a temporary file gets its final permissions and a sync; a failure there sets m_failed
    // through Failed.
    if (!m_failed && FlushBuffer() && !m_temporary.empty()) {
        WriteThrough();
    }
    // A close error counts only when nothing failed before, so the first error stays the one
    // reported.
    if (m_ownsFile && !sysfile::Close(m_file) && !m_failed) {
        Failed();
    }
    ForgetHandle();
    return !m_failed;
}

// Standard output, a device or a pipe has no name to take: only a temporary file is synced.
bool COutputFile::WriteThrough() {
    sysfile::SetFinalPermissions(m_file, m_replaced);
    return sysfile::Sync(m_file) || Failed();
}

void COutputFile::ForgetHandle() {
    m_file = sysfile::kNoHandle;
    m_ownsFile = false;
    m_buffer.reset();
    m_used = 0;
}

// Commit needs Close first and no failure; output written in place has nothing to rename and
// commits at once.
bool COutputFile::Commit() {
    if (m_failed || m_file != sysfile::kNoHandle) {
        return false;
    }
    if (m_temporary.empty()) {
        return true;
    }
    {
        // A stop during the rename waits for it, then finds the state that says what happened.
        temporaryoutput::StopsHeld held;
        if (!sysfile::Replace(m_temporary, m_target)) {
            return Failed();
        }
        temporaryoutput::PutInPlace();
    }
    m_temporary.clear();
    // A folder that cannot be synced does not fail the commit: the file is already in place, so
    // this is only recorded.
    if (!sysfile::SyncFolderOf(m_target)) {
        m_folderNotSynced = true;
        m_lastError = sysfile::LastError();
    }
    return true;
}

// Bytes still in the buffer are dropped. After a Commit the temporary name is empty, so the
// committed target stays.
void COutputFile::Discard() {
    if (m_file != sysfile::kNoHandle) {
        if (m_ownsFile) {
            sysfile::Close(m_file);
        }
        ForgetHandle();
    }
    if (!m_temporary.empty()) {
        sysfile::Remove(m_temporary);
        temporaryoutput::Clear();
        m_temporary.clear();
    }
}
