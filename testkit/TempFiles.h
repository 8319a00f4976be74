// testkit/TempFiles.h: a private temporary folder per test and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Removed with everything in it when it goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    // The names of what it holds, sorted.
    std::vector<std::string> FileNames() const;

  private:
    std::filesystem::path m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
