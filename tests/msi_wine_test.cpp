// The Windows Installer package under Wine, in a prefix of the tests' own: installed silently for
// every user, its game played, its shortcuts and entry, a newer version replacing it, an older one
// refused, and a silent uninstall leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "player.h"
#include "under_wine.h"
#include "utf16.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;

// What an administrator and a player see of the package.
constexpr std::string_view entryName = "Таблица умножения на время (timesquiz)";
constexpr std::string_view publisher = "the timesquiz maintainers";
constexpr std::string_view gameShortcut = "Таблица умножения на время.lnk";
constexpr std::string_view readmeShortcut = "Таблица умножения на время — описание.lnk";
constexpr std::string_view refusal =
    "Уже установлена более новая версия игры. Установка прервана. "
    "A newer version of timesquiz is already installed. Setup has stopped.";
constexpr std::string_view installedExe = R"(C:\Program Files\timesquiz\timesquiz.exe)";
constexpr std::string_view installedReadme = R"(C:\Program Files\timesquiz\README.txt)";

const fs::path work = MSI_TEST_DIR;
const fs::path prefix = work / "wine";
const fs::path installedFolder = prefix / "drive_c/Program Files/timesquiz";

std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// The file in the prefix at a path on its drive C.
fs::path inPrefix(std::string_view windows) {
  std::string path(windows.substr(windows.find(':') + 1));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return prefix / "drive_c" / path.substr(1);
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a Windows program under Wine to its end and gives its exit status: the low byte of the
// Windows status, as Wine passes it on.
int run(const std::vector<std::string>& program) {
  Process p{wineCommand(program), underWine({})};
  readRest(p);
  const Ending ending = waitExit(p);
  return ending.exited ? ending.code : -1;
}

// msiexec, silent, with a verbose log at log.
int msiexec(std::string_view action, const fs::path& package, const fs::path& log = work / "log") {
  return run({"wine", "msiexec", std::string(action), windowsPath(package), "/qn", "/l*v",
              windowsPath(log)});
}

// Windows Installer's "fatal error during installation", 1603, as a Unix status.
constexpr int installFailed = 1603 % 256;

// UTF-16LE, with or without its byte-order mark, as UTF-8, decoded and encoded as the game does.
std::string utf8(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
    const auto high = static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1]));
    units += static_cast<char16_t>(low | high << 8U);
  }
  std::string text;
  for (std::size_t i = 0; i < units.size();) {
    const decoded c = decodeUtf16(&units[i], static_cast<int>(units.size() - i), true);
    text += encodeUtf8(c.codePoint);
    i += static_cast<std::size_t>(c.length);
  }
  return text;
}

// text as UTF-16LE, as a shortcut holds its paths.
std::string utf16(std::string_view ascii) {
  std::string units;
  for (const char c : ascii) {
    units += c;
    units += '\0';
  }
  return units;
}

// A registry key with its string values.
using Key = std::map<std::string, std::string>;

// The subkeys of key that have a value name of text, each with its string values, as reg export
// writes them (Wine's registry server holds the truth; its files on disk lag behind).
std::vector<Key> subkeysWith(const std::string& key, const std::string& name,
                             std::string_view text) {
  const fs::path file = work / "export.reg";
  fs::remove(file);
  if (run({"wine", "reg", "export", key, windowsPath(file), "/y"}) != 0) return {};
  std::vector<Key> keys;
  Key current;
  auto keep = [&] {
    if (current.contains(name) && current.at(name) == text) keys.push_back(current);
    current.clear();
  };
  const std::string exported = utf8(contents(file));
  std::size_t start = 0;
  while (start < exported.size()) {
    std::size_t end = exported.find('\n', start);
    if (end == std::string::npos) end = exported.size();
    std::string line = exported.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with('[')) {
      keep();
    } else if (line.starts_with('"')) {
      const std::size_t split = line.find("\"=\"");
      if (split == std::string::npos || !line.ends_with('"')) continue;
      std::string value;
      for (std::size_t i = split + 3; i + 1 < line.size(); ++i) {
        if (line[i] == '\\') ++i;
        value += line[i];
      }
      current[line.substr(1, split - 1)] = value;
    }
  }
  keep();
  return keys;
}

// The installed programs list's entries of the game.
std::vector<Key> entries() {
  return subkeysWith(R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)", "DisplayName",
                     entryName);
}

// The game's registrations as a product installed for every user of the machine.
std::vector<Key> machineProducts() {
  return subkeysWith(R"(HKLM\Software\Classes\Installer\Products)", "ProductName", entryName);
}

// The shortcuts in the Start menu, by name, with their bytes: in everyone's, where Windows puts a
// package's for every user, or in a user's, where Wine puts them whatever the package asks (its
// msi.dll sets ProgramMenuFolder to the user's own even with ALLUSERS).
std::map<std::string, std::string> shortcuts() {
  std::vector<fs::path> menus = {prefix / "drive_c/ProgramData/Microsoft/Windows/Start Menu"};
  for (const auto& user : fs::directory_iterator(prefix / "drive_c/users")) {
    menus.push_back(user.path() / "AppData/Roaming/Microsoft/Windows/Start Menu");
  }
  std::map<std::string, std::string> found;
  for (const auto& menu : menus) {
    if (!fs::exists(menu)) continue;
    for (const auto& file : fs::recursive_directory_iterator(menu)) {
      const std::string name = file.path().filename().string();
      if (name.starts_with("Таблица")) found[name] = contents(file.path());
    }
  }
  return found;
}

std::set<std::string> installedFiles() {
  std::set<std::string> names;
  if (!fs::exists(installedFolder)) return names;
  for (const auto& file : fs::directory_iterator(installedFolder)) {
    names.insert(file.path().filename().string());
  }
  return names;
}

// Each test starts with the game not installed, whichever version a test before it left.
class WineMsi : public testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path package : {MSI, NEWER_MSI}) {
      ASSERT_TRUE(fs::exists(package)) << package << " is missing: its Windows build makes it";
    }
    msiexec("/x", NEWER_MSI);
    msiexec("/x", MSI);
    ASSERT_TRUE(entries().empty()) << "a version is still installed";
  }
};

TEST_F(WineMsi, InstallsSilentlyForEveryUserAndItsGamePlays) {
  ASSERT_EQ(msiexec("/i", MSI), 0);
  EXPECT_EQ(installedFiles(),
            (std::set<std::string>{"LICENSE.txt", "README.txt", "timesquiz.exe"}));
  EXPECT_TRUE(contents(installedFolder / "timesquiz.exe") == contents(QUIZ_EXE))
      << "the installed timesquiz.exe is not the build's";

  const std::vector<Key> listed = entries();
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0].at("Publisher"), publisher);
  EXPECT_EQ(listed[0].at("DisplayVersion"), MSI_VERSION);
  const std::vector<Key> products = machineProducts();
  ASSERT_EQ(products.size(), 1U) << "not installed for every user";
  ASSERT_TRUE(products[0].contains("ProductIcon"));
  EXPECT_TRUE(fs::exists(inPrefix(products[0].at("ProductIcon"))))
      << "the entry's icon " << products[0].at("ProductIcon");

  Player p{Via::winePipes, wineCommand({"wine", std::string(installedExe)})};
  ASSERT_TRUE(reach(p, Stage::exitPrompt));
  answer(p, "");
  EXPECT_EQ(readRest(p.process), "") << "more after the exit prompt";
  expectExit(p.process, 0);
}

// The game's shortcut starts the installed game in its folder with the game's icon; the README's
// opens the installed README.
TEST_F(WineMsi, PutsTheGameAndItsReadmeInTheStartMenuByName) {
  ASSERT_EQ(msiexec("/i", MSI), 0);
  const std::map<std::string, std::string> found = shortcuts();
  ASSERT_EQ(found.size(), 2U);
  ASSERT_TRUE(found.contains(std::string(gameShortcut)));
  ASSERT_TRUE(found.contains(std::string(readmeShortcut)));
  const std::string& game = found.at(std::string(gameShortcut));
  EXPECT_NE(game.find(installedExe), std::string::npos) << "the shortcut starts something else";
  EXPECT_NE(game.find(utf16(R"(C:\Program Files\timesquiz\)")), std::string::npos)
      << "the game does not start in its folder";
  EXPECT_NE(game.find(utf16(R"(\timesquiz.ico)")), std::string::npos) << "no icon";
  EXPECT_NE(found.at(std::string(readmeShortcut)).find(installedReadme), std::string::npos);
}

TEST_F(WineMsi, ANewerVersionReplacesIt) {
  ASSERT_EQ(msiexec("/i", MSI), 0);
  ASSERT_EQ(msiexec("/i", NEWER_MSI), 0);
  const std::vector<Key> listed = entries();
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0].at("DisplayVersion"), NEWER_VERSION);
  EXPECT_EQ(machineProducts().size(), 1U);
  EXPECT_EQ(shortcuts().size(), 2U);
  EXPECT_EQ(installedFiles(),
            (std::set<std::string>{"LICENSE.txt", "README.txt", "timesquiz.exe"}));
}

// Wine's msiexec, silent, logs neither a refusal's words nor shows them, so the words are read
// from the package, and the log shows why it stopped: it found the newer version.
TEST_F(WineMsi, AnOlderVersionIsRefusedWithWords) {
  ASSERT_EQ(msiexec("/i", NEWER_MSI), 0);
  const fs::path log = work / "refused.log";
  EXPECT_EQ(msiexec("/i", MSI, log), installFailed);
  EXPECT_NE(contents(log).find("WIX_DOWNGRADE_DETECTED = {"), std::string::npos);
  const std::vector<Key> listed = entries();
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0].at("DisplayVersion"), NEWER_VERSION);
  EXPECT_EQ(installedFiles().size(), 3U);

  Process conditions{{MSIINFO, "export", MSI, "LaunchCondition"}, ::Setup{}};
  EXPECT_NE(readRest(conditions).find("NOT WIX_DOWNGRADE_DETECTED\t" + std::string(refusal)),
            std::string::npos);
  expectExit(conditions, 0);
}

TEST_F(WineMsi, ASilentUninstallLeavesNothing) {
  ASSERT_EQ(msiexec("/i", MSI), 0);
  ASSERT_FALSE(shortcuts().empty());
  EXPECT_EQ(msiexec("/x", MSI), 0);
  EXPECT_FALSE(fs::exists(installedFolder));
  EXPECT_TRUE(shortcuts().empty());
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(machineProducts().empty());
}

}  // namespace
