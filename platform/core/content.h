// The content folders: the shipped one first, then each --content overlay; later folders win, file by file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ContentFolders {
  public:
    static ContentFolders& instance();
    void setRoots(std::vector<std::filesystem::path> roots) { roots_ = std::move(roots); }
    void addRoot(const std::filesystem::path& root) { roots_.push_back(root); }
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // The winning file for a path relative to the content root, if any folder has it.
    std::optional<std::filesystem::path> find(const std::string& relative) const;
    // Relative paths of the files under `dir` ending in `suffix`, across all folders, without repeats.
    std::vector<std::string> list(const std::string& dir, const std::string& suffix) const;
    static std::string readFile(const std::filesystem::path& path);

  private:
    std::vector<std::filesystem::path> roots_;
};

inline ContentFolders& content() { return ContentFolders::instance(); }

}  // namespace platform
