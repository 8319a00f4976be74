// tests/WrappedSource.h: the real file source, passed through; a test overrides ReadLines to
// make it slow or make it fail.
#pragma once

#include <cstdint>

#include "conversion/FileLog.h"

class WrappedSource : public LogSource {
  public:
    explicit WrappedSource(FileLogSource& inner) : m_inner(inner) {}
    Opened Open() override { return m_inner.Open(); }
    Read ReadLines(LineBlock& lines) override { return m_inner.ReadLines(lines); }
    void Close() override { m_inner.Close(); }
    std::int64_t TotalBytes() const override { return m_inner.TotalBytes(); }
    std::int64_t BytesRead() const override { return m_inner.BytesRead(); }

  protected:
    FileLogSource& m_inner;
};
