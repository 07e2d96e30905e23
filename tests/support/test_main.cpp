// The main of every unit-test program: the whole program runs with a
// temporary folder of its own as TMPDIR, so that whatever lies in the
// machine's temporary folder (a rescue file of an unnamed document, say)
// changes no result, and what a test leaves there goes when the program ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string tmpl = (std::filesystem::temp_directory_path() / "inkwren-tests-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        std::perror("inkwren tests: cannot make a temporary folder");
        return 1;
    }
    // Others may pass through, as through /tmp: checks run as an ordinary
    // user reach the folders that tests make here.
    ::chmod(tmpl.c_str(), 0755);
    ::setenv("TMPDIR", tmpl.c_str(), 1);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::permissions(tmpl, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(tmpl, ec);
    return rc;
}
