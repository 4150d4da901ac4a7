// The temporary folder of a test: made with mkdtemp, removed even when a test took its rights.
#include "corvel/test/temporary_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvel::test {

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-test-XXXXXX").string();
    // mkdtemp fills in the X's within `pattern` itself, so `path` can be taken from it only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    // Without owner rights on the folder its entries can't be listed or deleted, so this comes
    // before remove_all. The error_code overloads report failures without throwing from the
    // destructor.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(path, error);
}

void TemporaryFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
}

std::string TemporaryFolder::Read(const std::string& name) const {
    std::ifstream file(path / name, std::ios::binary);
    std::ostringstream text;
    // For a file that didn't open this inserts nothing, leaving the string empty.
    text << file.rdbuf();
    return text.str();
}

} // namespace corvel::test
