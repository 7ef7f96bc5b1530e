// Resource files: links that pull in other files, created lists and linked files, saving a
// resource back to its file (linked files inlined, kinds without a written form left out).
#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "resources/Modules.h"
#include "resources/ResourceFiles.h"
#include "resources/ResourceFixture.h"
#include "resources/TextFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

class ResourceFilesTest : public ResourceFixture {
 protected:
  ResourceFilesTest() {
    RegisterLinkTag(tree);
    tree.SetBaseDir(dir.system);
  }
  std::string Read(const std::string& systemPath) {
    auto bytes = ReadFileBytes(systemPath);
    return bytes ? *bytes : "(missing)";
  }
  ScratchDir dir;
};

TEST_F(ResourceFilesTest, ALinkBuildsTheLinkedFilesTopElement) {
  dir.Write("sub\\part.kelvores",
            "<resourcelist name=\"x\">\r\n <class name=\"C\" src=\"C.kelvo\"/>\r\n"
            "</resourcelist>\r\n");
  const std::string main = dir.Write("main.kelvores",
                                     "<resourcelist name=\"root\">\r\n"
                                     " <link name=\"ignored\" src=\"sub\\part.kelvores\">\r\n"
                                     "</resourcelist>\r\n");
  tree.SetRoot(loadResourceFile(tree, "main.kelvores"));
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(tree.Root()->src(), main);
  EXPECT_EQ(Find("ignored"), nullptr);
  TResource* part = Find("x");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->src(), dir.system + "\\sub\\part.kelvores");
  // Sources inside the linked file are relative to that file's own directory.
  EXPECT_EQ(Find("x.C")->src(), dir.system + "\\sub\\C.kelvo");
}

TEST_F(ResourceFilesTest, AMissingFileIsShownAndRaised) {
  EXPECT_NE(ErrorText<EInOutError>([&] { loadResourceFile(tree, "nothing.kelvores"); }),
            "(no error)");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], dir.system + "\\nothing.kelvores" + SJ("が見つかりません"));
}

TEST_F(ResourceFilesTest, CreatedResourcesAreNamedAndAttached) {
  Load("<resourcelist name=\"root\"><resourcelist name=\"project\"/></resourcelist>");
  // A link to a file that does not exist yet creates the file with an empty list.
  const std::string file = dir.system + "\\page1.cmml";
  TResource* page = createResource(tree, file, "project.page1", TCreateKind::Link);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Find("project.page1"), page);
  EXPECT_EQ(page->src(), file);
  EXPECT_EQ(Read(file), "<resourcelist name=\"page1\">\r\n</resourcelist>\r\n");

  // An existing file keeps its contents; the resource takes the name it is given.
  dir.Write("other.cmml",
            "<resourcelist name=\"inside\"><param name=\"p\" value=\"1\"/>"
            "</resourcelist>");
  TResource* other =
      createResource(tree, dir.system + "\\other.cmml", "project.renamed", TCreateKind::Link);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->name(), "renamed");
  EXPECT_NE(Find("project.renamed.p"), nullptr);

  TResource* list = createResource(tree, "", "project.empty", TCreateKind::List);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Find("project.empty"), list);

  // No parent: the resource is handed back detached.
  TResourcePtr detached;
  TResource* lone = createResource(tree, "", "nowhere.lone", TCreateKind::List, &detached);
  EXPECT_EQ(lone, detached.get());
  EXPECT_EQ(Find("nowhere.lone"), nullptr);
}

TEST_F(ResourceFilesTest, SavingWritesTheResourceWithLinkedFilesInlined) {
  TModuleHost modules(tree);
  modules.RegisterTag("");  // no installed modules: the page's tag loads nothing
  dir.Write("inner.kelvores",
            "<resourcelist name=\"inner\"><param name=\"p\" value=\"v\"/>"
            "</resourcelist>");
  const std::string page = dir.Write(
      "page.cmml",
      "<resourcelist name=\"page\">\r\n <class name=\"C\" src=\"C.kelvo\"/>\r\n"
      " <module src=\"nothing.so\"/>\r\n <link src=\"inner.kelvores\">\r\n</resourcelist>\r\n");
  Load("<resourcelist name=\"root\"><resourcelist name=\"usr\"/></resourcelist>");
  ASSERT_NE(createResource(tree, page, "usr.page", TCreateKind::Link), nullptr);
  EXPECT_TRUE(saveResource(tree, "usr.page"));
  EXPECT_EQ(Read(page),
            "<resourcelist name=\"page\">\r\n"
            " <class name=\"C\" src=\"C.kelvo\"/>\r\n"
            " <resourcelist name=\"inner\">\r\n"
            "  <param name=\"p\" value=\"v\"/>\r\n"
            " </resourcelist>\r\n"
            "</resourcelist>\r\n");
}

TEST_F(ResourceFilesTest, OnlyResourcesWithAFileCanBeSaved) {
  Load("<resourcelist name=\"root\"><resourcelist name=\"usr\"/></resourcelist>");
  EXPECT_FALSE(saveResource(tree, "usr"));
  EXPECT_EQ(boxes, std::vector<std::string>{"usr" + SJ("は保存できません")});
  boxes.clear();
  EXPECT_FALSE(saveResource(tree, "missing"));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kelvo::testing
