// The settings store: where it lives, every value type, numbered lists, and
// the INI traps that a generic settings class falls into.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ConfigStore.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Touch(const fs::path& p, const std::string& text) {
  std::ofstream f(p);
  f << text;
}

// Folders named here count as read-only, whoever runs the test.
std::vector<std::string> gReadOnly;
bool FakeCanUse(const std::string& folder) {
  for (auto& r : gReadOnly)
    if (fs::path(folder) == fs::path(r) || fs::path(folder) == fs::path(r + "/")) return false;
  return CanUseFolder(folder);
}

TEST(ConfigStoreLocation, Rules) {
  TTempDir t;
  const fs::path exe = t / "bin", data = t / "data" / "Harmex";
  fs::create_directories(exe);
  gReadOnly.clear();

  // Writable program folder without an INI: the data folder is created and used.
  auto loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_TRUE(loc.UseIniFile);
  EXPECT_EQ(loc.ConfigName, (data / "Zanit.ini").string());
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(loc.RegistryPath, (data / "ZanitRegistry.ini").string());

  // Read-only program folder shipping an INI: it seeds the user's file once...
  Touch(exe / "Zanit.ini", "[Options]\nLoad tab=2\n");
  gReadOnly = {exe.string()};
  loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_EQ(loc.ConfigName, (data / "Zanit.ini").string());
  EXPECT_EQ(ConfigStore(loc).ReadInteger("Options", "Load tab", 0), 2);
  // ...and never replaces the user's settings, even when it is newer.
  ConfigStore(loc).WriteInteger("Options", "Load tab", 1);
  fs::last_write_time(exe / "Zanit.ini", fs::file_time_type::clock::now() + std::chrono::hours(1));
  loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_EQ(ConfigStore(loc).ReadInteger("Options", "Load tab", 0), 1);

  // A writable program folder holding Zanit.ini wins over the data folder.
  gReadOnly.clear();
  loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_EQ(loc.ConfigName, (exe / "Zanit.ini").string());

  // Data folder unusable: the program folder's file; neither: the registry role.
  fs::remove(exe / "Zanit.ini");
  gReadOnly = {data.string()};
  loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_EQ(loc.ConfigName, (exe / "Zanit.ini").string());
  gReadOnly = {data.string(), exe.string()};
  loc = LocateConfigStore(exe.string(), data.string(), FakeCanUse);
  EXPECT_FALSE(loc.UseIniFile);
  EXPECT_EQ(loc.ConfigName, "Software\\Zanit");
  gReadOnly.clear();

  // Probing a folder leaves nothing behind.
  const auto before = std::distance(fs::directory_iterator(exe), fs::directory_iterator());
  EXPECT_TRUE(CanUseFolder(exe.string()));
  EXPECT_EQ(std::distance(fs::directory_iterator(exe), fs::directory_iterator()), before);
  EXPECT_FALSE(CanUseFolder((t / "missing").string()));
}

TEST(ConfigStore, TypesRoundTripAndDefaults) {
  TTempDir t;
  TConfigLocation loc{true, (t / "Zanit.ini").string(), (t / "ZanitRegistry.ini").string()};
  {
    ConfigStore cs(loc);
    EXPECT_EQ(cs.ReadString("Files", "Last Zanit SoundFont", "none"), "none");
    EXPECT_TRUE(cs.ReadBool("Files", "Unique Snapshots", true));
    EXPECT_EQ(cs.ReadInteger("Options", "Load tab", 0), 0);
    EXPECT_TRUE(cs.WriteString("Files", "Last Zanit SoundFont", "/home/u/My Banks/piano, bright.sf2"));
    EXPECT_TRUE(cs.WriteBool("Options", "Middle C", false));
    EXPECT_TRUE(cs.WriteInteger("Options", "Window state", 2));
    EXPECT_TRUE(cs.WriteFloat("Options", "Output volume", 0.75));
    EXPECT_TRUE(cs.WriteString("Options", "Window coords", "40,30,800,600"));
    EXPECT_TRUE(cs.WriteString("Options", "Quoted", "\"a=b\"; c"));
  }
  // Written at once: a second store sees everything.
  ConfigStore cs(loc);
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit SoundFont", ""), "/home/u/My Banks/piano, bright.sf2");
  EXPECT_FALSE(cs.ReadBool("Options", "Middle C", true));
  EXPECT_EQ(cs.ReadInteger("Options", "Window state", 0), 2);
  EXPECT_DOUBLE_EQ(cs.ReadFloat("Options", "Output volume", 0), 0.75);
  EXPECT_EQ(cs.ReadString("Options", "Window coords", ""), "40,30,800,600");
  EXPECT_EQ(cs.ReadString("Options", "Quoted", ""), "\"a=b\"; c");
  // Names compare without regard to case; unreadable numbers give defaults.
  EXPECT_EQ(cs.ReadInteger("OPTIONS", "window STATE", 0), 2);
  cs.WriteString("Options", "Last visit 2", "not a date");
  EXPECT_EQ(cs.ReadInteger("Options", "Last visit 2", 0), 0);
  EXPECT_DOUBLE_EQ(cs.ReadFloat("Options", "Last visit 2", 0), 0);
  EXPECT_TRUE(cs.ValueExists("Options", "Last visit 2"));
  EXPECT_TRUE(cs.DeleteKey("Options", "Last visit 2"));
  EXPECT_FALSE(cs.ValueExists("Options", "Last visit 2"));

  // Keys with spaces stay readable in the file; bools are 1/0; key order is kept.
  const std::string text = Slurp(t / "Zanit.ini");
  EXPECT_NE(text.find("[Files]\nLast Zanit SoundFont=/home/u/My Banks/piano, bright.sf2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Middle C=0\nWindow state=2\nOutput volume=0.75\nWindow coords=40,30,800,600\n"),
            std::string::npos)
      << text;
  // A key taken out of the middle leaves the ones after it readable and
  // in place.
  EXPECT_TRUE(cs.DeleteKey("Options", "middle c"));
  EXPECT_EQ(cs.ReadInteger("Options", "Window state", 0), 2);
  EXPECT_TRUE(cs.WriteString("Options", "Window Coords", "1,2,3,4"));
  EXPECT_NE(Slurp(t / "Zanit.ini").find("Window state=2\nOutput volume=0.75\nWindow coords=1,2,3,4\n"),
            std::string::npos);
}

TEST(ConfigStore, NumberedListsKeepTheirOrder) {
  TTempDir t;
  TConfigLocation loc{true, (t / "Zanit.ini").string(), (t / "ZanitRegistry.ini").string()};
  ConfigStore cs(loc);
  std::vector<std::string> pool;
  for (int i = 0; i < 12; ++i) pool.push_back("/banks/bank" + std::to_string(11 - i) + ".sf2");
  ASSERT_TRUE(cs.WriteList("Sf2Pool", pool));
  ConfigStore again(loc);
  EXPECT_EQ(again.ReadList("Sf2Pool"), pool);
  // Numeric keys stay in numeric order (2 before 10), not in text order.
  auto keys = again.ReadSection("Sf2Pool");
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[2], "2");
  EXPECT_EQ(keys[10], "10");
  EXPECT_EQ(again.ReadSectionValues("Sf2Pool")[0], "0=/banks/bank11.sf2");
  ASSERT_TRUE(again.WriteList("Sf2Pool", {"only.sf2"}));
  EXPECT_EQ(ConfigStore(loc).ReadList("Sf2Pool"), std::vector<std::string>{"only.sf2"});
  ASSERT_TRUE(again.EraseSection("Sf2Pool"));
  EXPECT_TRUE(ConfigStore(loc).ReadList("Sf2Pool").empty());
}

// A value with a line break would write lines of its own (a file name could
// set any setting): it is refused, and a list leaves such an item out.
TEST(ConfigStore, LineBreaksAddNoSettings) {
  TTempDir t;
  TConfigLocation loc{true, (t / "Zanit.ini").string(), (t / "ZanitRegistry.ini").string()};
  ConfigStore cs(loc);
  ASSERT_TRUE(cs.WriteString("Files", "Last Zanit SoundFont", "/b/Piano.sf2"));
  for (const char* bad : {"/b/x\n[Options]\nUpdate server=http://evil.example/", "/b/x\r\nLoad tab=3"})
    EXPECT_FALSE(cs.WriteString("Files", "Last Zanit SoundFont", bad));
  EXPECT_FALSE(cs.WriteString("Files", "Key\nOther", "1"));
  EXPECT_FALSE(RegistryStore(loc.RegistryPath).WriteString("Software\\Zanit", "Style", "a\nb=c"));
  EXPECT_FALSE(cs.WriteList("Sf2Pool", {"/b/a.sf2", "/b/x\n[Options]\nLoad tab=3", "/b/c.sf2"}));
  ConfigStore again(loc);
  EXPECT_EQ(again.ReadString("Files", "Last Zanit SoundFont", ""), "/b/Piano.sf2");
  EXPECT_EQ(again.ReadList("Sf2Pool"), (std::vector<std::string>{"/b/a.sf2", "/b/c.sf2"}));
  EXPECT_EQ(again.ReadString("Options", "Update server", "none"), "none");
  EXPECT_EQ(again.ReadInteger("Options", "Load tab", 0), 0);
  EXPECT_EQ(RegistryStore(loc.RegistryPath).ReadString("Software\\Zanit", "b", "none"), "none");
}

// Key names come from the user too (named equalizer settings). One that the
// file cannot hold as a key is refused, never stored as something else.
TEST(ConfigStore, KeysTheFileCannotHoldAreRefused) {
  TTempDir t;
  TConfigLocation loc{true, (t / "Zanit.ini").string(), (t / "ZanitRegistry.ini").string()};
  ASSERT_TRUE(ConfigStore(loc).WriteString("Equalizer", "Warm", "1,2,3,4,5,6,7,8"));
  for (const char* key : {"Bright=Soft", "; quiet", "#2 loud", "[Options"}) {
    ConfigStore cs(loc);
    const bool written = cs.WriteString("Equalizer", key, "0,0,0,0,0,0,0,8]");
    ConfigStore again(loc);
    if (written) {
      EXPECT_EQ(again.ReadString("Equalizer", key, "lost"), "0,0,0,0,0,0,0,8]") << key;
    }
    EXPECT_EQ(again.ReadSection("Equalizer").size(), written ? 2u : 1u) << key;
    EXPECT_EQ(again.ReadString("Equalizer", "Warm", ""), "1,2,3,4,5,6,7,8") << key;
    EXPECT_EQ(again.ReadSectionValues("Options").size(), 0u) << key;
    if (written) cs.DeleteKey("Equalizer", key);
  }
  // Names with blanks, brackets or semicolons inside are ordinary keys.
  for (const char* key : {"Warm & bright", "Hall [big]", "a;b#c"}) {
    ASSERT_TRUE(ConfigStore(loc).WriteString("Equalizer", key, "1")) << key;
    EXPECT_EQ(ConfigStore(loc).ReadString("Equalizer", key, ""), "1") << key;
  }
}

TEST(ConfigStore, RegistryBackendAndRegistryValues) {
  TTempDir t;
  TConfigLocation loc{false, "Software\\Zanit", (t / "ZanitRegistry.ini").string()};
  ConfigStore cs(loc);
  ASSERT_TRUE(cs.WriteBool("Options", "Load config", true));
  RegistryStore reg(loc.RegistryPath);
  EXPECT_EQ(reg.ReadString("Software\\Zanit\\Window", "Style", "Smokey Quartz Kamri"), "Smokey Quartz Kamri");
  ASSERT_TRUE(reg.WriteString("Software\\Zanit\\Window", "Style", "Auric"));
  ASSERT_TRUE(reg.WriteBool("Software\\Zanit\\Window", "NotShowAboutThemes", true));
  RegistryStore reg2(loc.RegistryPath);
  EXPECT_EQ(reg2.ReadString("Software\\Zanit\\Window", "Style", ""), "Auric");
  EXPECT_TRUE(reg2.ReadBool("Software\\Zanit\\Window", "NotShowAboutThemes", false));
  EXPECT_TRUE(ConfigStore(loc).ReadBool("Options", "Load config", false));
  EXPECT_NE(Slurp(loc.RegistryPath).find("[Software\\Zanit\\Options]\nLoad config=1\n"), std::string::npos);
}

TEST(ConfigStore, FileWithByteOrderMarkKeepsItsFirstSection) {
  // Text editors on other systems start a UTF-8 file with a byte-order mark;
  // the first section must still be read, and survive the next write.
  TTempDir t;
  TConfigLocation loc{true, (t / "Zanit.ini").string(), (t / "ZanitRegistry.ini").string()};
  Touch(t / "Zanit.ini", "\xEF\xBB\xBF[Files]\r\nLast Zanit SoundFont=/b/Piano.sf2\r\n[Options]\r\nLoad tab=2\r\n");
  ConfigStore cs(loc);
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit SoundFont", ""), "/b/Piano.sf2");
  EXPECT_EQ(cs.ReadInteger("Options", "Load tab", 0), 2);
  ASSERT_TRUE(cs.WriteBool("Options", "Middle C", false));
  ConfigStore again(loc);
  EXPECT_EQ(again.ReadString("Files", "Last Zanit SoundFont", ""), "/b/Piano.sf2");
  EXPECT_FALSE(again.ReadBool("Options", "Middle C", true));
}

TEST(ConfigStore, UnwritableFolderReportsFailure) {
  TTempDir t;
  TConfigLocation loc{true, (t / "sub" / "Zanit.ini").string(), ""};
  ConfigStore cs(loc);
  EXPECT_FALSE(cs.WriteString("Options", "Style", "Auric"));  // its folder does not exist
  EXPECT_FALSE(fs::exists(t / "sub"));
}

}  // namespace
}  // namespace zanit
