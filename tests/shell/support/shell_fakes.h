// Fakes of the shell's host services for tests: a clock the test sets by hand and message boxes
// that record what they were asked to show (the temporary folder comes with them).
#pragma once

#include "corvel/shell/host.h"
#include "corvel/test/temporary_folder.h"

#include <cstdint>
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

} // namespace corvel::test
