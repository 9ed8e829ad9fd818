/*
 * Creates a uniquely named folder, resolves and writes files inside it by relative name, and
 * deletes it whole on destruction; ComDir fills such a folder with COMn symlinks.
 */
#include "tests/support/tempdir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tbtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tollbench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    return p;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

ComDir::ComDir() : env_("VT_COMDIR", dir_.path()) {}

std::string ComDir::addPort(int comNumber, const std::string& target) {
    std::string entry = dir_.file("COM" + std::to_string(comNumber));
    std::error_code ec;
    // create_symlink fails on an existing name, so clearing the entry first lets a port be pointed
    // elsewhere.
    fs::remove(entry, ec);
    fs::create_symlink(target, entry);
    return entry;
}

}  // namespace tbtest
