// A fresh, empty folder under the system's temporary folder for one test, removed with everything
// in it when the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace corvel::test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // The full path of `name` inside the folder.
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Writes `bytes` to the file `name`.
    void Write(const std::string& name, const std::string& bytes) const;
    // The whole content of the file `name`; empty when it does not exist.
    std::string Read(const std::string& name) const;

private:
    std::filesystem::path path;
};

} // namespace corvel::test
