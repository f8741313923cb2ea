// The installation as users meet it: `make install` and `make uninstall` into a DESTDIR, the man
// page read by man, the bash completion loaded by bash, and the Debian package listed by dpkg-deb.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "batch/BatchCommands.h"
#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

namespace inbreed::testing {
namespace {

namespace fs = std::filesystem;

const fs::path BuildFolder = fs::path(INBREED_BINARY).parent_path();
const std::string Source = INBREED_SOURCE_DIR;

// Every path under `root`, relative to it, with its kind and, for a file, its contents.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = fs::relative(entry.path(), root).string();
    tree[path] = entry.is_directory() ? "folder" : "file " + ReadFile(entry.path());
  }
  return tree;
}

// The files of a tree, without the folders.
std::set<std::string> Files(const fs::path& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

BinaryRun InstallTree(const std::string& verb, const fs::path& destdir, const std::string& prefix) {
  std::vector<std::string> words{"bash", Source + "/scripts/install-tree", verb};
  if (verb == "install") words.push_back(BuildFolder.string());
  words.push_back(destdir.string());
  words.push_back(prefix);
  return RunCommand(words, "");
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    const BinaryRun install = InstallTree("install", destdir, "/usr/local");
    ASSERT_EQ(install.status, 0) << install.err;
  }
  TemporaryDirectory folder_;
  const fs::path destdir = folder_.path() / "root";
  const fs::path prefix = destdir / "usr/local";
};

const std::set<std::string> ProgramFiles = {"bin/inbreed", "share/bash-completion/completions/inbreed",
                                            "share/inbreed/SAMPLE.INB", "share/man/man1/inbreed.1.gz"};

TEST_F(Installed, TheProgramItsManPageCompletionAndSampleAreInstalledAndListed) {
  std::set<std::string> files = Files(prefix);
  for (const std::string& file : ProgramFiles) EXPECT_TRUE(files.count(file)) << file;
  EXPECT_EQ(ReadFile(prefix / "share/inbreed/SAMPLE.INB"), ReadFile(Source + "/examples/SAMPLE.INB"));
  EXPECT_TRUE((fs::status(prefix / "bin/inbreed").permissions() & fs::perms::others_exec) != fs::perms::none);
  // The list of what was installed names every file there but itself.
  std::set<std::string> listed;
  std::istringstream list(ReadFile(prefix / "share/inbreed/installed-files"));
  for (std::string line; std::getline(list, line);)
    if (line.rfind("f ", 0) == 0) listed.insert(line.substr(2));
  files.erase("share/inbreed/installed-files");
  EXPECT_EQ(listed, files);
}

TEST(Install, UninstallLeavesTheFolderAsItWasAndAReinstallChangesNothing) {
  TemporaryDirectory folder;
  const fs::path destdir = folder.path() / "root";
  // What was there before: a folder the installation shares, and a file of someone else's in it.
  fs::create_directories(destdir / "usr/local/share/man/man1");
  WriteFile(destdir / "usr/local/share/man/man1/other.1", "someone else's page\n");
  const auto before = Tree(folder.path());

  ASSERT_EQ(InstallTree("install", destdir, "/usr/local").status, 0);
  const auto installed = Tree(folder.path());
  ASSERT_EQ(InstallTree("install", destdir, "/usr/local").status, 0);
  EXPECT_EQ(Tree(folder.path()), installed);

  // Uninstalling goes by the installed list, through make as users call it.
  const BinaryRun uninstall =
      RunCommand({"make", "-s", "-C", Source, "uninstall", "DESTDIR=" + destdir.string(), "PREFIX=/usr/local"}, "");
  EXPECT_EQ(uninstall.status, 0) << uninstall.err;
  EXPECT_EQ(Tree(folder.path()), before);
  EXPECT_NE(RunCommand({"make", "-s", "-C", Source, "uninstall", "DESTDIR=" + destdir.string()}, "").status, 0);
}

TEST(Install, AnotherPrefixUnderANewDestdirGoesAwayWhole) {
  TemporaryDirectory folder;
  ASSERT_EQ(InstallTree("install", folder.path() / "stage", "/opt/inbreed").status, 0);
  EXPECT_TRUE(fs::exists(folder.path() / "stage/opt/inbreed/bin/inbreed"));
  ASSERT_EQ(InstallTree("uninstall", folder.path() / "stage", "/opt/inbreed").status, 0);
  EXPECT_TRUE(fs::is_empty(folder.path()));
  EXPECT_EQ(InstallTree("install", folder.path(), "relative").status, 2);
}

TEST_F(Installed, TheManPageNamesTheInteractiveProgramEveryCommandAndTheExitStatuses) {
  const BinaryRun man =
      RunCommand({"env", "MANWIDTH=250", "MANPAGER=cat", "LC_ALL=C.UTF-8", "man", "--warnings", "-l",
                  (prefix / "share/man/man1/inbreed.1.gz").string()},
                 "");
  ASSERT_EQ(man.status, 0) << man.err;
  EXPECT_EQ(man.err, "");  // no warnings of the formatter
  const std::string& page = man.out;
  const std::size_t commands = page.find("\nCOMMANDS\n");
  ASSERT_NE(commands, std::string::npos) << page;
  for (const char* section : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n", "\nEXIT STATUS\n",
                              "\nFILES\n"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  // Wide enough that a sentence is not broken at a line's end.
  EXPECT_NE(page.find("Without a command it is an interactive, menu-driven program for an 80x25 text screen"),
            std::string::npos);
  EXPECT_NE(page.find("--line-mode"), std::string::npos);
  EXPECT_NE(page.find("\n   Reading a pedigree\n", commands), std::string::npos);
  for (const batch::BatchCommand& command : batch::BatchCommandTable()) {
    const std::string heading = "\n   " + std::string(command.name) + "\n";
    const std::size_t at = page.find(heading, commands);
    ASSERT_NE(at, std::string::npos) << command.name;
    // Its synopsis and its options follow the heading.
    const std::string usage = "inbreed " + std::string(command.name) + " [OPTIONS]";
    EXPECT_NE(page.find(usage, at), std::string::npos) << command.name;
    EXPECT_NE(page.find("--help", at), std::string::npos) << command.name;
  }
}

// Runs `script` in bash after loading bash-completion and the installed completion, with the
// installed inbreed on the PATH.
BinaryRun WithCompletion(const fs::path& prefix, const std::string& script) {
  const std::string setUp =
      "source /usr/share/bash-completion/bash_completion\n"
      "source " + (prefix / "share/bash-completion/completions/inbreed").string() + "\n"
      "complete_line() {\n"
      "  COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
      "  [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
      "  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
      "  _inbreed inbreed \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n"
      "}\n";
  return RunCommand({"env", "PATH=" + (prefix / "bin").string() + ":/usr/bin:/bin", "bash", "-c", setUp + script},
                    "");
}

TEST_F(Installed, BashCompletesCommandsAndEachCommandsOwnOptions) {
  EXPECT_EQ(WithCompletion(prefix, "complete -p inbreed").out, "complete -F _inbreed inbreed\n");
  EXPECT_EQ(WithCompletion(prefix, "complete_line 'inbreed ai'").out, "ainverse\n");
  std::string all = "help\n";
  for (const batch::BatchCommand& command : batch::BatchCommandTable()) all += std::string(command.name) + "\n";
  const BinaryRun commands = WithCompletion(prefix, "complete_line 'inbreed '");
  EXPECT_EQ(commands.out, RunCommand({"sort"}, all).out);
  EXPECT_EQ(WithCompletion(prefix, "complete_line 'inbreed inbreeding --dig'").out, "--digits\n");
  EXPECT_EQ(WithCompletion(prefix, "complete_line 'inbreed --di'").out, "--dir\n");
  EXPECT_EQ(WithCompletion(prefix, "complete_line 'inbreed help re'").out, "relationship\nrenumber\nreport\n");
  // After a command, a word that is no option is a file name.
  WriteFile("herd.csv", "a,0,0\n");
  EXPECT_EQ(WithCompletion(prefix, "complete_line 'inbreed check he'").out, "herd.csv\n");
}

TEST(DebianPackage, HoldsWhatMakeInstallInstallsUnderUsr) {
  TemporaryDirectory folder;
  const BinaryRun cpack = RunCommand({"cpack", "-G", "DEB", "--config", (BuildFolder / "CPackConfig.cmake").string(),
                                      "-B", folder.path().string()},
                                     "");
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
  fs::path package;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
    if (entry.path().extension() == ".deb") package = entry.path();
  ASSERT_FALSE(package.empty());

  // The package's files, as dpkg-deb lists them (the last field of each line, ./usr/...).
  const BinaryRun contents = RunCommand({"dpkg-deb", "-c", package.string()}, "");
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::set<std::string> packaged;
  std::istringstream lines(contents.out);
  for (std::string line; std::getline(lines, line);)
    if (line[0] != 'd') packaged.insert(line.substr(line.rfind("./usr/") + 6));

  ASSERT_EQ(InstallTree("install", folder.path() / "root", "/usr").status, 0);
  std::set<std::string> installed = Files(folder.path() / "root/usr");
  installed.erase("share/inbreed/installed-files");
  EXPECT_EQ(packaged, installed);
  for (const std::string& file : ProgramFiles) EXPECT_TRUE(packaged.count(file)) << file;
  // The package's man page compressed as Debian wants it, by gzip -9n: neither the file's name
  // nor its time in the header (the same bytes from every build), the best compression, and
  // what gzip itself reads back whole.
  ASSERT_EQ(RunCommand({"dpkg-deb", "-x", package.string(), (folder.path() / "unpacked").string()}, "").status, 0);
  const fs::path manPage = folder.path() / "unpacked/usr/share/man/man1/inbreed.1.gz";
  const std::string gzipped = ReadFile(manPage);
  ASSERT_GT(gzipped.size(), 10u);
  EXPECT_EQ(gzipped.substr(0, 3), std::string("\x1f\x8b\x08"));
  EXPECT_EQ(gzipped[3] & 0x08, 0) << "a file name is stored";
  EXPECT_EQ(gzipped.substr(4, 4), std::string(4, '\0')) << "a time is stored";
  EXPECT_EQ(gzipped[8], 2) << "not the best compression";
  const BinaryRun unpacked = RunCommand({"gzip", "-dc", manPage.string()}, "");
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out.substr(0, 4), ".\\\" ") << unpacked.out.substr(0, 80);
  EXPECT_NE(unpacked.out.find(".TH INBREED \"1\""), std::string::npos) << unpacked.out.substr(0, 400);

  const BinaryRun depends = RunCommand({"dpkg-deb", "-f", package.string(), "Package", "Depends"}, "");
  EXPECT_NE(depends.out.find("Package: inbreed\n"), std::string::npos);
  EXPECT_NE(depends.out.find("libncursesw6"), std::string::npos) << depends.out;
}

}  // namespace
}  // namespace inbreed::testing
