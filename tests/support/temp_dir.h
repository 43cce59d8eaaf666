/*
 * Creates a unique directory with mkdtemp under the system temporary directory and keeps its path
 * with a trailing slash, so File only has to append a name. Read, Write and Names give tests
 * byte-level access and a sorted listing. The destructor deletes the whole tree, and copying is
 * deleted so that only one object removes it.
 */
#pragma once
// A fresh directory under the system's temporary directory for one test, removed with
// everything in it at the end (also when a test took away its permissions).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vuvi::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vuvi-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
  }
  ~TempDir() {
    std::error_code ignored;
    // Owner permissions are added back first so remove_all can enter and delete. Errors are
    // ignored so the destructor does not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Ends in '/'.
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    // A missing or unreadable file gives an empty vector, because the failed stream's iterator
    // starts at its end.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // trunc drops any earlier content. A missing file is created.
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    // directory_iterator throws if the directory cannot be listed.
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace vuvi::test
