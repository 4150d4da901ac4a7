// The settings file "corvel.ini" as a user may leave it: any text is read without harm, and the
// settings read from it come back unchanged through a write and a read, whatever else the file
// holds (comments, foreign keys, repeated sections, odd blanks and quotes, CR LF line ends).
#include "corvel/shell/profile_file.h"
#include "corvel/shell/settings_file.h"
#include "fuzz_support.h"

namespace {

constexpr std::uint16_t ThisHost = 4660;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvel;
    const std::string_view text = fuzz::AsText(data, size);
    Settings read;
    ReadSettingsText(text, ThisHost, read);
    fuzz::Check(read.EmulationSpeed <= FastestSpeed, "no speed the dialog does not offer is taken");

    const std::string written = SettingsText(text, ThisHost, read);
    Settings again;
    fuzz::Check(ReadSettingsText(written, ThisHost, again), "a written file is valid and complete");
    fuzz::Check(again == read, "the settings come back unchanged through a write and a read");
    fuzz::Check(SettingsText(written, ThisHost, again) == written, "writing the same values changes no byte");

    // Any text as a value, set and read back through the profile on its own.
    ProfileText profile(text);
    const std::string_view value = text.substr(0, text.find('\n'));
    profile.SetString("Fuzz", "Value", value);
    const auto back = ProfileText(profile.Text()).GetString("Fuzz", "Value");
    fuzz::Check(value.empty() ? !back : back == value, "a value set is the value read");
    return 0;
}
