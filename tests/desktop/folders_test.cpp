/*
 * Runs the content search and the preferences-folder check on real directories built under
 * temporary roots. The first test feeds a working folder, an executable folder and a source folder
 * into a candidate list, then expects the search to pick the one real content folder or return an
 * empty path. The second expects one folder to be created and the others to be refused with a
 * specific reason.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/common/prefs_folder.hpp"
#include "platform/desktop/folders.hpp"
#include "support/engine_fixture.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DesktopFolders, ContentIsFoundWhereverTheGameIsStartedFrom) {
    testing_support::TempContent root;  // a made-up install: root/content and root/build/release/app/game
    const fs::path content = root.Dir() / "content";
    fs::create_directories(content);
    std::ofstream(content / "game.json") << R"({"scenes": ["A"]})";
    const fs::path exeDir = root.Dir() / "build" / "release" / "app";
    fs::create_directories(exeDir);
    const fs::path elsewhere = root.Dir() / "elsewhere";
    fs::create_directories(elsewhere / "content");  // a folder named content without the game's scenes

    struct Case {
        const char* What;
        fs::path Working, Executable, Source;
        fs::path Expected;
    };
    // An empty path stands for a location that is not known. In the second case the executable
    // sits in root/build/release/app, so the content is found only by climbing three levels to
    // root.
    const Case cases[] = {
        {"started in the game's folder", root.Dir(), "", "", content},
        {"started elsewhere, a build folder's game", elsewhere, exeDir, "", content},
        {"an installed copy beside its content", elsewhere, root.Dir(), "", content},
        {"only the source tree it was built from", elsewhere, elsewhere, content, content},
        {"nowhere", elsewhere, elsewhere, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path found =
            desktop::FindContent(desktop::ContentCandidates(c.Working, c.Executable, c.Source));
        // The expected path is canonicalised because the temporary root may itself contain
        // symbolic links, which would make equal folders compare as different.
        EXPECT_EQ(found, c.Expected.empty() ? fs::path() : fs::weakly_canonical(c.Expected));
    }
}

TEST(DesktopFolders, APrefsFolderIsMadeInAParentThatExistsAndRefusedOtherwise) {
    testing_support::TempContent scratch;
    const fs::path file = scratch.Dir() / "a-file";
    std::ofstream(file) << "x";
    const fs::path readOnly = scratch.Dir() / "read-only";
    fs::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0500);

    std::string made;
    // Appending an empty component leaves a trailing slash, whose plain parent_path would be "new"
    // itself, not the existing scratch folder.
    EXPECT_TRUE(platform::UsablePrefsFolder(scratch.Dir() / "new" / "", made)) << made;
    EXPECT_TRUE(fs::is_directory(scratch.Dir() / "new"));
    struct Case {
        fs::path Dir;
        std::string Error;
    };
    const Case cases[] = {
        {scratch.Dir() / "missing" / "prefs",
         "its parent folder " + (scratch.Dir() / "missing").string() + " does not exist"},
        {file, "is not a folder"},
        {file / "prefs", "its parent " + file.string() + " is not a folder"},
        {"/proc/x", "cannot make the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dir.string());
        std::string error;
        EXPECT_FALSE(platform::UsablePrefsFolder(c.Dir, error));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and any further detail in the message is ignored.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    }
    if (::geteuid() != 0) {  // root writes anywhere
        std::string error;
        EXPECT_FALSE(platform::UsablePrefsFolder(readOnly, error));
        EXPECT_EQ(error.rfind("cannot be written to", 0), 0u) << error;
    }
    ::chmod(readOnly.c_str(), 0700);
}

}  // namespace
