#include <Tl/Object.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <process/ProgramRun.h>
#include <zApi/zSystemPath.h>
#include <zApi/zXml.h>

namespace fs = std::filesystem;

namespace {

using Doc = Tl::Object;

// Parses from a buffer of exactly the text's size, so reading past it is caught by the sanitizers.
zStatus Parse(Doc& doc, const std::string& text) {
  std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
  std::memcpy(exact.get(), text.data(), text.size());
  return zXml_LoadBytes(doc.Out(), exact.get(), text.size(), nullptr);
}

std::string Bytes(const Doc& doc) {
  Tl::Object bytes;
  EXPECT_EQ(zXml_SaveBytes(doc.Get(), bytes.Out(), nullptr), zOK);
  return std::string(static_cast<const char*>(zArray1_Data(bytes.Get())), zArray1_Count(bytes.Get()));
}

zXmlItem Path(const Doc& doc, const char* path) {
  zXmlItem item = nullptr;
  EXPECT_EQ(zXml_FindPath(doc.Get(), nullptr, path, &item), zOK) << path;
  return item;
}

std::string Names(const Doc& doc, zXmlItem parent) {
  std::string names;
  for (zXmlItem i = zXml_FirstChild(doc.Get(), parent); i; i = zXml_NextSibling(doc.Get(), i))
    names += std::string(zXml_ItemName(doc.Get(), i)) + ";";
  return names;
}

class zXmlFiles : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = ZykTest::MakeTempFolder("zxml");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

const char* const kScript = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- firmware script -->
<Script vendor="x" build="7">
  <Version value="14.2.3"/>
  <Unknown a="1"><Deep>text</Deep></Unknown>
  <File name="/user/a.so" source="data/a"><Or><Eq property="Controller" value="Vaskel"/></Or></File>
  <!-- between -->
  <File name="/user/b.so" source="data/b"/>
</Script>
)";

TEST(zXml_Parse, StatusByInput) {
  struct Case {
    const char* name;
    std::string text;
    zStatus status;
  } cases[] = {
      {"script", kScript, zOK},
      {"no declaration", "<a><b/></a>", zOK},
      {"unclosed", "<a><b></a>", zERROR_FORMAT},
      {"empty", "", zERROR_FORMAT},
      {"declaration only", "<?xml version=\"1.0\"?>", zERROR_FORMAT},
      {"NUL reference", "<a>x&#0;y</a>", zERROR_FORMAT},
      {"NUL hex reference", "<a b=\"&#x00;\"/>", zERROR_FORMAT},
      {"raw NUL after root", std::string("<a/>\0<b/>", 9), zERROR_FORMAT},
      {"other references", "<a>&#65;&#x42;&amp;</a>", zOK},
  };
  for (const Case& c : cases) {
    Doc doc;
    EXPECT_EQ(Parse(doc, c.text), c.status) << c.name;
    EXPECT_EQ(static_cast<bool>(doc), c.status == zOK) << c.name;
  }
}

TEST(zXml_Parse, TextAndBytesGiveTheSameDocument) {
  Doc fromBytes, fromText;
  ASSERT_EQ(Parse(fromBytes, kScript), zOK);
  ASSERT_EQ(zXml_FromText(fromText.Out(), kScript, nullptr), zOK);
  EXPECT_EQ(Bytes(fromBytes), Bytes(fromText));
  EXPECT_TRUE(zXml_Is(fromBytes.Get()));
  EXPECT_FALSE(zXml_Is(nullptr));
}

TEST(zXml_Parse, UnknownContentSurvivesARoundTrip) {
  Doc doc;
  ASSERT_EQ(Parse(doc, kScript), zOK);
  const std::string once = Bytes(doc);
  for (const char* kept : {"<!-- firmware script -->", "<!-- between -->", "vendor=\"x\" build=\"7\"",
                           "<Unknown a=\"1\">", "<Deep>text</Deep>", "name=\"/user/a.so\" source=\"data/a\"",
                           "property=\"Controller\" value=\"Vaskel\"", "encoding=\"UTF-8\""})
    EXPECT_NE(once.find(kept), std::string::npos) << kept << "\n" << once;
  Doc again;
  ASSERT_EQ(Parse(again, once), zOK);
  EXPECT_EQ(Bytes(again), once);
}

TEST(zXml_Find, ChildrenInDocumentOrderWhateverTheirNames) {
  Doc doc;
  ASSERT_EQ(Parse(doc, kScript), zOK);
  zXmlItem root = nullptr;
  ASSERT_EQ(zXml_FindRoot(doc.Get(), &root), zOK);
  EXPECT_STREQ(zXml_ItemName(doc.Get(), root), "Script");
  EXPECT_EQ(Names(doc, root), "Version;Unknown;File;File;");
  EXPECT_EQ(Names(doc, nullptr), "Script;");

  zXmlItem file = nullptr;
  ASSERT_EQ(zXml_FindChild(doc.Get(), root, "File", &file), zOK);
  char name[64];
  ASSERT_EQ(zXml_Attribute(doc.Get(), file, "name", name, sizeof name), zOK);
  EXPECT_STREQ(name, "/user/a.so");
  EXPECT_EQ(zXml_FindChild(doc.Get(), root, "file", &file), zERROR_NOT_FOUND) << "names are case-sensitive";
  EXPECT_EQ(zXml_FindPath(doc.Get(), nullptr, "Script/Unknown/Deep", &file), zOK);
  EXPECT_EQ(zXml_FindPath(doc.Get(), nullptr, "Script/Nothing", &file), zERROR_NOT_FOUND);
  EXPECT_EQ(zXml_FindPath(doc.Get(), root, "File/Or/Eq", &file), zOK);
  EXPECT_EQ(zXml_FindPath(doc.Get(), nullptr, "Script//File", &file), zERROR_PARAMETER);
}

TEST(zXml_Read, BoundedBuffersRefuseInsteadOfCutting) {
  Doc doc;
  ASSERT_EQ(Parse(doc, "<a v=\"12345\"><t>abcde</t><e/></a>"), zOK);
  zXmlItem a = Path(doc, "a"), t = Path(doc, "a/t"), e = Path(doc, "a/e");
  struct Case {
    size_t capacity;
    zStatus status;
    const char* value;
  } cases[] = {{6, zOK, "abcde"}, {100, zOK, "abcde"}, {5, zERROR_BUFFER_SIZE, ""}, {1, zERROR_BUFFER_SIZE, ""}};
  for (const Case& c : cases) {
    char text[100];
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(zXml_ItemText(doc.Get(), t, text, c.capacity), c.status) << c.capacity;
    EXPECT_STREQ(text, c.value) << c.capacity;
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(zXml_Attribute(doc.Get(), a, "v", text, c.capacity), c.status) << c.capacity;
    EXPECT_STREQ(text, c.status == zOK ? "12345" : "") << c.capacity;
  }
  char text[16];
  EXPECT_EQ(zXml_ItemText(doc.Get(), e, text, sizeof text), zOK);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(zXml_Attribute(doc.Get(), a, "missing", text, sizeof text), zERROR_NOT_FOUND);
  EXPECT_FALSE(zXml_HasAttribute(doc.Get(), a, "missing"));
  EXPECT_TRUE(zXml_HasAttribute(doc.Get(), a, "v"));
}

TEST(zXml_Edit, AddSetCopyDelete) {
  Doc doc;
  ASSERT_EQ(zXml_Construct(doc.Out(), nullptr), zOK);
  zXmlItem root = nullptr, item = nullptr;
  ASSERT_EQ(zXml_AddItem(doc.Get(), nullptr, "ZykAppPackage", &root), zOK);
  EXPECT_EQ(zXml_AddItem(doc.Get(), nullptr, "Second", &item), zERROR_PARAMETER) << "one document element";
  ASSERT_EQ(zXml_AddItem(doc.Get(), root, "BeVersion", &item), zOK);
  ASSERT_EQ(zXml_SetItemText(doc.Get(), item, "1.2.3.4"), zOK);
  ASSERT_EQ(zXml_AddItem(doc.Get(), root, "ZykApp", &item), zOK);
  ASSERT_EQ(zXml_SetAttribute(doc.Get(), item, "name", "A"), zOK);
  ASSERT_EQ(zXml_SetAttribute(doc.Get(), item, "b", "2"), zOK);
  ASSERT_EQ(zXml_SetAttribute(doc.Get(), item, "name", "B"), zOK) << "set in place, order kept";

  Doc source;
  ASSERT_EQ(Parse(source, kScript), zOK);
  zXmlItem copy = nullptr;
  ASSERT_EQ(zXml_CopyItem(doc.Get(), item, source.Get(), Path(source, "Script/File"), &copy), zOK);
  EXPECT_EQ(Bytes(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<ZykAppPackage>\n"
                        "  <BeVersion>1.2.3.4</BeVersion>\n"
                        "  <ZykApp name=\"B\" b=\"2\">\n"
                        "    <File name=\"/user/a.so\" source=\"data/a\">\n"
                        "      <Or>\n"
                        "        <Eq property=\"Controller\" value=\"Vaskel\" />\n"
                        "      </Or>\n"
                        "    </File>\n"
                        "  </ZykApp>\n"
                        "</ZykAppPackage>\n");
  // The copy is deep: deleting the original leaves it.
  ASSERT_EQ(zXml_DeleteItem(source.Get(), Path(source, "Script/File")), zOK);
  EXPECT_EQ(Names(source, Path(source, "Script")), "Version;Unknown;File;");
  EXPECT_EQ(Names(doc, copy), "Or;");
}

TEST(zXml_Edit, RefusesForeignItemsAndEndlessCopies) {
  Doc a, b;
  ASSERT_EQ(Parse(a, "<a><x><y/></x></a>"), zOK);
  ASSERT_EQ(Parse(b, "<b/>"), zOK);
  zXmlItem x = Path(a, "a/x"), y = Path(a, "a/x/y"), out = nullptr;
  char text[8];
  EXPECT_EQ(zXml_ItemText(b.Get(), x, text, sizeof text), zERROR_PARAMETER);
  EXPECT_EQ(zXml_DeleteItem(b.Get(), x), zERROR_PARAMETER);
  EXPECT_EQ(zXml_AddItem(b.Get(), x, "n", &out), zERROR_PARAMETER);
  EXPECT_EQ(zXml_NextSibling(b.Get(), x), nullptr);
  EXPECT_EQ(zXml_CopyItem(a.Get(), y, a.Get(), x, &out), zERROR_PARAMETER) << "into its own subtree";
  EXPECT_EQ(zXml_CopyItem(a.Get(), x, a.Get(), x, &out), zERROR_PARAMETER);
  EXPECT_EQ(zXml_CopyItem(b.Get(), nullptr, a.Get(), x, &out), zERROR_PARAMETER) << "second document element";
  EXPECT_EQ(zXml_FindRoot(nullptr, &out), zERROR_PARAMETER);
  EXPECT_STREQ(zXml_ItemName(a.Get(), nullptr), "");
}

TEST_F(zXmlFiles, LoadAndSaveWholeFiles) {
  const std::string path = zApi::PathText(folder_ / "doc.xml");
  Doc doc;
  EXPECT_EQ(zXml_Load(doc.Out(), path.c_str(), nullptr), zERROR_NOT_FOUND);
  EXPECT_EQ(zXml_Load(doc.Out(), zApi::PathText(folder_).c_str(), nullptr), zERROR_IO) << "a folder";
  std::ofstream(folder_ / "empty.xml").flush();
  EXPECT_EQ(zXml_Load(doc.Out(), zApi::PathText(folder_ / "empty.xml").c_str(), nullptr), zERROR_FORMAT) << "an empty file";
  fs::remove(folder_ / "empty.xml");
  std::ofstream(zApi::SystemPath(path)) << kScript;
  ASSERT_EQ(zXml_Load(doc.Out(), path.c_str(), nullptr), zOK);

  const std::string saved = zApi::PathText(folder_ / "saved.xml");
  ASSERT_EQ(zXml_Save(doc.Get(), saved.c_str()), zOK);
  std::stringstream text;
  text << std::ifstream(zApi::SystemPath(saved)).rdbuf();
  EXPECT_EQ(text.str(), Bytes(doc));

  // A failed save leaves what was there and no temporary file.
  fs::create_directories(folder_ / "busy.xml");
  EXPECT_NE(zXml_Save(doc.Get(), zApi::PathText(folder_ / "busy.xml").c_str()), zOK);
  EXPECT_TRUE(fs::is_directory(folder_ / "busy.xml"));
  EXPECT_NE(zXml_Save(doc.Get(), zApi::PathText(folder_ / "missing" / "x.xml").c_str()), zOK);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 3u) << "doc.xml, saved.xml, busy.xml";
}

} // namespace
