// Fakes of the shell's host services for tests: a clock the test sets by hand, message boxes that
// record what they were asked to show, and a temporary folder removed at the end of the test.
#pragma once

#include "corvel/shell/host.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvel::test {

class FakeClock final : public Clock {
public:
    std::uint32_t now = 0;
    std::uint32_t NowMilliseconds() override { return now; }
};

class RecordingMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        MessageIcon icon;
        std::string caption;
        std::string text;
    };
    std::vector<Shown> shown;
    bool answer = true;
    // Runs while a box is "open", so a test can look at the simulator at that moment.
    std::function<void()> whileOpen;

    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override {
        shown.push_back({icon, caption, text});
        if (whileOpen) whileOpen();
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        shown.push_back({MessageIcon::Question, caption, text});
        return answer;
    }
};

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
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
